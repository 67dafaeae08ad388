#pragma once
// The user's ".env" file: environment variables for the engine process (an
// API key, a dictionary to try) that the user keeps beside the
// configuration. Only the roaming user folder's file is read: a ".env" in
// whatever folder the process happens to start in is not the user's.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrana::server::startup {

// Larger files are not read at all.
inline constexpr std::size_t max_env_file_bytes = 64 * 1024;

// The assignments of the text: "NAME=value" lines, "export " allowed before
// the name, the value trimmed and one pair of matching quotes removed.
// Blank lines, "#" comments and lines without a valid name are skipped.
std::vector<std::pair<std::string, std::string>> parse_env_text(std::string_view text);

struct EnvFileOutcome {
    // The number of variables set.
    std::size_t set = 0;
    // Why a file that is there was not read: not a regular file (a FIFO, a
    // link to a device), larger than max_env_file_bytes, unreadable. Kept
    // for the log, which does not exist yet when the file is read.
    std::optional<std::string> refused;
};

// Sets every variable of the file that is not set yet; a missing, refused
// or unreadable file changes nothing (only a missing one goes unmentioned).
EnvFileOutcome load_env_file(const std::filesystem::path& path);

}  // namespace veltrana::server::startup
