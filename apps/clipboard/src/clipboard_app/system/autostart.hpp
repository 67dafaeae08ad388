#pragma once
// Starting with the desktop session: an XDG autostart entry
// ("veltrana-clipboard.desktop" in $XDG_CONFIG_HOME/autostart, else
// ~/.config/autostart) that runs this program without arguments. The file
// is replaced atomically, so a session that starts meanwhile never reads
// half an entry.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "veltrana-base/result.hpp"
#include "veltrana-platform/io_error.hpp"

namespace veltrana::clipboard_app::system::autostart {

inline constexpr std::string_view entry_name = "veltrana-clipboard.desktop";

// The autostart folder; none without XDG_CONFIG_HOME and HOME.
std::optional<std::filesystem::path> folder();

// The entry's text for `program`, its path quoted and escaped as desktop
// entries want it.
std::string entry_text(const std::filesystem::path& program);

bool is_on(const std::filesystem::path& folder);
// On writes the entry for `program`; off removes it.
base::Result<void, platform::IoError> set(const std::filesystem::path& folder, bool on,
                                          const std::filesystem::path& program);

// The running program's path (/proc/self/exe).
std::optional<std::filesystem::path> running_program();

}  // namespace veltrana::clipboard_app::system::autostart
