#pragma once
// The text service's own log. It runs inside other programs, so it cannot
// share the engine's logging: every line is appended to a plain daily file,
// tsf.<date>.log in the user's log folder, opened and closed per line so that
// several hosts can write to the same file. A day's file that reaches its
// size cap is moved aside as the day's one previous file, tsf.<date>.1.log,
// and a fresh one begins, so a day never holds more than twice the cap.
// Files 7 days old or older are removed on the first line of each day.
//
// Typed text never reaches the log: keys are logged by describe_key's class.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::tsf::log {

inline constexpr std::int32_t retention_days = 7;
// The size a day's file may reach before it is moved aside.
inline constexpr std::uint64_t max_file_bytes = std::uint64_t{1} << 20;

// A local calendar time, as the line and the file name show it.
struct LocalTime {
    std::int32_t year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// Days since 1 January 1970 of a date of the proleptic Gregorian calendar.
// Out-of-range months and days count on from the month's start.
std::int64_t day_number(std::int64_t year, int month, int day);

// "tsf.2026-12-15.log".
std::string log_file_name(const LocalTime& time);
// "tsf.2026-12-15.1.log": the day's previous file.
std::string previous_file_name(const LocalTime& time);
// "2026-12-15 10:35:12.042 [pid 4711] <message>\n".
std::string format_line(const LocalTime& time, std::int64_t pid, std::string_view message);

// The day number of a log file's name "tsf.<year>-<month>-<day>.log" or
// "tsf.<year>-<month>-<day>.1.log" (year with an optional sign, month 1..12,
// day 1..31); none for any other name.
std::optional<std::int64_t> log_file_day(std::string_view name);

// Removes the log files of `dir` dated `retention_days` or more before
// `today`. Other entries and every error are left alone.
void prune_logs(const std::filesystem::path& dir, std::int64_t today);

// One line into `dir` at `time`; `last_day` is the day of this writer's
// previous line, and a change of it creates the folder and prunes. A file
// the line would take past `max_bytes` is moved aside first. Errors are
// swallowed.
void write_log_line_in(const std::filesystem::path& dir, const LocalTime& time, std::string_view message,
                       std::atomic<std::int32_t>& last_day, std::uint64_t max_bytes = max_file_bytes);

// The current local time, read from the process's clock.
LocalTime local_now();

// Appends `line` to `file` in one write, first moving a file the line
// would take past `max_bytes` aside to `previous` (when the name still
// stands for the file opened: another host may have moved it already).
// Errors are swallowed.
void append_line(const std::filesystem::path& file, const std::filesystem::path& previous, std::string_view line,
                 std::uint64_t max_bytes);
// This process's id, as the lines show it.
std::int64_t process_id();

// Whether this process may write into the user's log folder: not when it
// runs with rights beyond the user's own.
bool may_write_user_log();

// One line into the user's log folder; nothing when there is none. Never
// fails towards the caller.
void write_log_line(std::string_view message) noexcept;

// While one lives, the lines this thread writes go to it instead of the
// file, so that tests can read what the text service logged.
class ScopedCapture {
public:
    ScopedCapture();
    ~ScopedCapture();
    ScopedCapture(const ScopedCapture&) = delete;
    ScopedCapture& operator=(const ScopedCapture&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }
    // Whether some line starts with `prefix`.
    bool has(std::string_view prefix) const;
    std::size_t count(std::string_view prefix) const;
    void clear() { lines_.clear(); }
    void add(std::string_view line) { lines_.emplace_back(line); }

private:
    std::vector<std::string> lines_;
    ScopedCapture* previous_;
};

// The class of a key for log lines: "vk=<code>", "letter", "digit", "space"
// or "symbol"; never the character itself.
std::string describe_key(std::uint32_t virtual_key, std::optional<char32_t> character);

}  // namespace veltrana::tsf::log
