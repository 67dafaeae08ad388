/*
 * Converts levels to their names and back through one table whose index is the numeric value of
 * the level.
 */
#include "veltrana-base/log/level.hpp"

#include <array>

namespace veltrana::base::log {

namespace {
// The order must match the values of Level, OFF at 0 to TRACE at 5, because both functions cast
// between index and level.
constexpr std::array<std::string_view, 6> names = {"OFF", "ERROR", "WARN", "INFO", "DEBUG", "TRACE"};
}

std::string_view level_name(Level level) {
    auto i = static_cast<std::size_t>(level);
    return i < names.size() ? names[i] : "?";
}

// Ignores ASCII case only and wants the whole word: "warn" gives Warn, "warning" or " warn" gives
// none.
std::optional<Level> parse_level(std::string_view word) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string_view name = names[i];
        if (word.size() != name.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < word.size() && same; ++k) {
            char c = word[k];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            same = c == name[k];
        }
        if (same) return static_cast<Level>(i);
    }
    return std::nullopt;
}

}  // namespace veltrana::base::log
