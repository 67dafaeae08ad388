#pragma once
// Levels of log events, from the most to the least severe. `Off` is only a
// filter setting: no event is ever written at it.

#include <cstdint>
#include <optional>
#include <string_view>

namespace veltrana::base::log {

enum class Level : std::uint8_t { Off = 0, Error, Warn, Info, Debug, Trace };

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE" (and "OFF").
std::string_view level_name(Level level);
// The level of a filter word: off, error, warn, info, debug, trace, in any
// letter case; none for anything else.
std::optional<Level> parse_level(std::string_view word);

}  // namespace veltrana::base::log
