#pragma once
// "--theme-preview <theme folder>": renders sample candidate windows of a
// theme into PNG files. This build has no theme renderer, so the mode says
// so and fails; it still needs nothing of the user's data and writes no log.

#include <filesystem>
#include <string_view>

namespace veltrana::server::startup {

inline constexpr std::string_view theme_preview_switch = "--theme-preview";
inline constexpr std::string_view theme_preview_usage = "用法：veltrana-server --theme-preview <主题目录>";
inline constexpr std::string_view theme_preview_unavailable =
    "theme preview is not available in this build: it has no theme renderer";

// The exit code: 1 (nothing rendered).
int run_theme_preview(const std::filesystem::path& theme_folder);

}  // namespace veltrana::server::startup
