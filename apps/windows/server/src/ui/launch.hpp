#pragma once
// The programs the windows start: the settings programs beside the engine,
// and the download page in the desktop's browser (xdg-open, by absolute
// path). None is waited for; a failure is logged.

#include <string_view>

namespace veltrana::server::ui {

inline constexpr std::string_view settings_program = "veltrana-settings";
inline constexpr std::string_view legacy_settings_program = "veltrana-settings-legacy";
inline constexpr std::string_view download_page = "https://veltrana.org/download";

void launch_settings_program(std::string_view name);
void open_download_page();

}  // namespace veltrana::server::ui
