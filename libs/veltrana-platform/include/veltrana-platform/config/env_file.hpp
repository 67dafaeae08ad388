#pragma once
// The ".env" file beside config.toml: environment variables the user keeps
// for our programs. Anyone who can write that folder could otherwise steer
// mirrors, indexes or the dictionary a process loads, so a program takes
// from the file only the variable that holds the cloud API key (named by
// the configuration's `api_key_env`) and the log filter. One rule for the
// engine and the settings program.

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "veltrana-base/result.hpp"

namespace veltrana::platform::config {

// Larger files are not read at all.
inline constexpr std::size_t max_env_file_bytes = 64 * 1024;

// The log filter variable, the other name a .env may set.
inline constexpr std::string_view log_filter_variable = "VELTRANA_LOG";

using EnvAssignment = std::pair<std::string, std::string>;

// A shell variable name: letters, digits and "_", not starting with a digit.
bool is_env_name(std::string_view name);

// The assignments of the text: "NAME=value" lines, "export " allowed before
// the name, the value trimmed and one pair of matching quotes removed.
// Blank lines, "#" comments and lines without a valid name are skipped.
std::vector<EnvAssignment> parse_env_text(std::string_view text);

// Whether a .env may set `name`: the log filter, or the key variable when
// the configuration names one.
bool env_variable_allowed(std::string_view name, std::string_view key_variable);

// Sets each allowed assignment whose variable is not set yet (a variable
// of the environment keeps its value); the others are dropped. The key
// variable's value, wherever it came from, is registered as a secret of the
// log. Returns the number of variables set.
std::size_t apply_env(std::span<const EnvAssignment> assignments, std::string_view key_variable);

// The .env text with `variable` set to `value`: an existing assignment of
// the variable is replaced where it stands (later ones of the same variable
// are dropped), otherwise one line is appended; every other line is kept as
// it was.
std::string env_text_with(std::string_view text, std::string_view variable, std::string_view value);

// Stores the key under the variable in the .env file (mode 0600, replaced
// atomically) and sets it in this process's environment; what both settings
// programs do with a typed API key. The error text on failure.
base::Result<void, std::string> store_api_key(const std::filesystem::path& env_file, std::string_view variable,
                                              std::string_view key);

}  // namespace veltrana::platform::config
