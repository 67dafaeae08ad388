#pragma once
// The window's system actions: opening the configuration, the data and log
// folders and the project's pages, packing the logs for the author, clearing
// the input log and the clipboard history. Each runs to its end and reports
// in one text (or none when a program was started and there is nothing to say).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/app.hpp"

namespace veltrana::settings::actions {

inline constexpr std::string_view website = "https://veltrana.org";
inline constexpr std::string_view repository = "https://github.com/veltrana";

// The notice text of the action; none when nothing needs saying.
std::optional<std::string> run(App& app, Action action);

// "OpenConfig", ...: the action's name in the log.
std::string_view action_name(Action action);

// The configuration as the log archive carries it: every API key, at any
// depth, replaced by a marker. None when the text does not parse: a copy
// whose secrets cannot be found is left out.
std::optional<std::string> redacted_config_copy(std::string_view config_text);

// "exit code: 3", or "exit code: 0x..." when the highest bit is set.
std::string exit_status_text(int code);

}  // namespace veltrana::settings::actions

namespace veltrana::settings::system_info {

// Five lines about this computer for the log archive: version, system and
// architecture, distribution, locale, display scaling; "unknown" for a value
// that cannot be found.
std::string report(const std::filesystem::path& os_release = "/etc/os-release");

// The value of KEY=value in an os-release text, quotes removed; none when absent.
std::optional<std::string> os_release_value(std::string_view text, std::string_view key);

}  // namespace veltrana::settings::system_info
