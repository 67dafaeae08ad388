#pragma once
// Actions of the legacy settings window on the user's files and programs:
// the editor and the file manager, the log folder, the input log, and the
// system's Ctrl+Space toggle. Failures are warning lines of the log, never
// dialogs.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "panel/system.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"

namespace veltrana::panel {

inline constexpr std::string_view website_address = "https://veltrana.app";
inline constexpr std::string_view download_address = "https://veltrana.app/download";
inline constexpr std::string_view code_host_address = "https://github.com/veltrana/veltrana";

void open_in_notepad(System& system, const std::filesystem::path& path);
void open_in_explorer(System& system, const std::string& target);
// The log folder, created when missing; none without a local user folder or
// when it cannot be created.
std::optional<std::filesystem::path> ensure_log_dir();
// Deletes the input log; a missing file is no failure.
void clear_input_log(const platform::UserDirs& dirs);
// the payload of the page's check box: true when Ctrl+Space should toggle
// the input method. The notice text when the system did not take it.
std::optional<std::string> set_ime_toggle_hotkey(System& system, bool ctrl_space_on);

inline constexpr std::string_view hotkey_failed_text = "Windows 未能更新 Ctrl + Space，请重新打开设置后重试。";

}  // namespace veltrana::panel
