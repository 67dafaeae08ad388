#pragma once
// "打包日志到桌面": the log folder and a copy of config.toml with its
// secrets masked, in one zip archive "veltrana-logs-YYYY-MM-DD.zip" on the
// user's desktop. The archive is built here (no script, no helper program)
// in a file created exclusively beside the target and renamed over it, so a
// half-written or planted file never takes its name.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "panel/system.hpp"
#include "veltrana-base/result.hpp"

namespace veltrana::panel {

// Larger files are left out of the archive; the whole archive is capped too.
inline constexpr std::size_t max_exported_file_bytes = std::size_t{64} << 20;
inline constexpr std::size_t max_exported_files = 2000;

// The configuration text with the value of every key that holds a secret
// (api_key, token, password, secret, …) at any depth replaced by "***", and
// every registered secret masked in what is left (comments included). An
// error when the text is not valid TOML: it is then not exported at all.
base::Result<std::string, std::string> redacted_config(std::string_view text);
// Whether a key's name says it holds a secret.
bool is_secret_key(std::string_view key);

// "veltrana-logs-2025-03-07.zip" for the local date of `unix_seconds`.
std::string archive_name(std::int64_t unix_seconds);

// The user's desktop folder: XDG_DESKTOP_DIR, else ~/Desktop when it exists,
// else the home folder; none without a home.
std::optional<std::filesystem::path> desktop_folder();

// Writes the archive at `target`: every regular file of `log_folder` under
// "logs/" and, when given, the configuration copy as "config.toml".
base::Result<void, std::string> write_log_archive(const std::filesystem::path& target,
                                                  const std::filesystem::path& log_folder,
                                                  const std::optional<std::string>& config_copy);

// The button: the archive on the desktop, then the file manager on it.
// Failures are warning lines of the log.
void export_logs(System& system);

}  // namespace veltrana::panel
