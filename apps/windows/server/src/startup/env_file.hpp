#pragma once
// The user's ".env" file: the cloud API key and the log filter that the
// user (or the settings program) keeps beside the configuration. Only the
// roaming user folder's file is read: a ".env" in whatever folder the
// process happens to start in is not the user's.
//
// The file is read before the configuration, but which names it may set
// depends on the configuration (it names the key variable), so its
// variables are applied once the configuration is loaded.

#include "veltrana-platform/config/env_file.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veltrana::server::startup {

using platform::config::max_env_file_bytes;
using platform::config::parse_env_text;

struct EnvFileOutcome {
    // The assignments the file holds, not applied yet.
    std::vector<platform::config::EnvAssignment> assignments;
    // Why a file that is there was not read: not a regular file (a FIFO, a
    // link to a device), larger than max_env_file_bytes, unreadable. Kept
    // for the log, which does not exist yet when the file is read.
    std::optional<std::string> refused;
};

// Reads the file; a missing, refused or unreadable one holds nothing (only
// a missing one goes unmentioned).
EnvFileOutcome read_env_file(const std::filesystem::path& path);

// Sets the variables of the file that it may set (the configuration's key
// variable `key_variable` and the log filter) and that are not set yet;
// returns the number set.
std::size_t apply_env_file(const EnvFileOutcome& file, std::string_view key_variable);

}  // namespace veltrana::server::startup
