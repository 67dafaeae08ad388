#pragma once
// "--theme-preview <theme folder>": renders sample candidate windows of a
// theme into PNG files in the folder "preview" of the theme folder. It needs
// nothing of the user's data and writes no log.

#include <filesystem>
#include <iosfwd>
#include <string_view>

namespace veltrana::server::startup {

inline constexpr std::string_view theme_preview_switch = "--theme-preview";
inline constexpr std::string_view theme_preview_usage = "用法：veltrana-server --theme-preview <主题目录>";

// 0 when at least one image was written, else 1.
int run_theme_preview(const std::filesystem::path& theme_folder);
int run_theme_preview(const std::filesystem::path& theme_folder, std::ostream& out, std::ostream& err);

}  // namespace veltrana::server::startup
