#pragma once
// The legacy settings window's own log: one plain-text file a local day,
// "settings.YYYY-MM-DD.log" in the user's log folder (shared with the
// engine's files), one line per warning or error, appended by open-write-
// close. Files of this prefix seven or more days old go when a day's first
// line is written. Secrets are masked and line breaks escaped, so one call
// is always exactly one line.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace veltrana::panel::log_file {

struct LocalTime {
    std::int64_t year = 1970;
    unsigned month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
};

// Never fails; without a log folder nothing is written.
void write_line(std::string_view level, std::string_view message);
inline void warn(std::string_view message) { write_line("WARN", message); }
inline void error(std::string_view message) { write_line("ERROR", message); }
template <class T>
void warn_display(const T& value) {
    if constexpr (requires { value.to_string(); }) {
        warn(value.to_string());
    } else {
        warn(std::string_view(value));
    }
}

// "2025-03-07 14:05:09.042 WARN [pid 7] message\n", the message masked and
// its line breaks escaped.
std::string format_line(const LocalTime& time, std::string_view level, std::int64_t pid, std::string_view message);
// \r, \n and the Unicode line and paragraph separators as escapes.
std::string escape_line_breaks(std::string_view text);
// "settings.2025-03-07.log".
std::string file_name(const LocalTime& time);
// Days from 1970-01-01 (proleptic Gregorian), as a 32-bit count.
std::uint32_t day_number(std::int64_t year, unsigned month, unsigned day);
// The day number of a dated file of this prefix ("settings.2025-1-5.log"),
// none for any other name.
std::optional<std::uint32_t> date_of_name(std::string_view name, std::string_view prefix);
// Deletes the dated files of the prefix that are `keep` or more days old.
void prune(const std::filesystem::path& folder, std::string_view prefix, std::uint32_t today, std::uint32_t keep);
// The local time of a wall-clock instant.
LocalTime local_time(std::int64_t unix_millis);

}  // namespace veltrana::panel::log_file
