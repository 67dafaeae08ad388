/*
 * Turns one warning or error into one line appended to the log file of its local day. write_line
 * takes the time once and derives the day number, the file name and the line's stamp from it, so a
 * line cannot land in another day's file. When the day differs from the one kept in last_day, the
 * folder is made and prune runs before the file is opened. prune relies on date_of_name reading
 * back the names that file_name builds. The caller is not told of a failure: the line is just
 * lost.
 */
#include "panel/log_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "veltrana-base/clock/clock.hpp"
#include "veltrana-platform/config/file.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"

namespace veltrana::panel::log_file {

namespace fs = std::filesystem;

namespace {

// Also the filter for prune, so files with other prefixes in the same folder stay. It must remain
// a literal, because file_name hands its data() to a %s that needs the closing zero.
constexpr std::string_view prefix = "settings";
constexpr std::uint32_t keep_days = 7;

// The day of the last write; 0 before the first.
std::atomic<std::uint32_t> last_day{0};

// Reads a whole field as a number, with at most one leading sign. The sign is taken off by hand
// because from_chars refuses '+' and would accept a '-' of its own; "+-5" is therefore none.
// Trailing characters and values too large for 64 bits also give none.
std::optional<std::int64_t> parse_field(std::string_view text, bool allow_minus) {
    if (!text.empty() && (text.front() == '+' || (allow_minus && text.front() == '-'))) {
        const bool negative = text.front() == '-';
        text.remove_prefix(1);
        if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
        auto v = parse_field(text, false);
        if (!v) return std::nullopt;
        return negative ? -*v : *v;
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

}  // namespace

// Counts years from March, so a leap day falls at the end of its year and needs no special case.
// For 1970-01-01: y is 1969, era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 - 719468
// gives 0.
std::uint32_t day_number(std::int64_t year, unsigned month, unsigned day) {
    // Days from civil (Howard Hinnant's algorithm).
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    // Division truncates toward zero, so a negative y is shifted by 399 first to round down: y =
    // -1 gives era -1 and yoe 399, which keeps yoe within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (month + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<std::uint32_t>(era * 146097 + doe - 719468);
}

std::optional<std::uint32_t> date_of_name(std::string_view name, std::string_view file_prefix) {
    // The extra five are the dot after the prefix and ".log". Without the size test "settings.log"
    // would pass with one dot serving as both.
    if (!name.starts_with(file_prefix) || !name.ends_with(".log") || name.size() < file_prefix.size() + 5) {
        return std::nullopt;
    }
    std::string_view rest = name.substr(file_prefix.size());
    if (rest.front() != '.') return std::nullopt;
    rest = rest.substr(1, rest.size() - 5);
    std::string_view fields[3];
    for (int i = 0; i < 3; ++i) {
        // A minus in front of the year is its sign, not a separator, so the search for the first
        // dash starts behind it.
        const std::size_t dash = rest.find('-', i == 0 && rest.starts_with('-') ? 1 : 0);
        if (i < 2) {
            if (dash == std::string_view::npos) return std::nullopt;
            fields[i] = rest.substr(0, dash);
            rest.remove_prefix(dash + 1);
        } else {
            if (dash != std::string_view::npos) return std::nullopt;
            fields[i] = rest;
        }
    }
    auto year = parse_field(fields[0], true);
    auto month = parse_field(fields[1], false);
    auto day = parse_field(fields[2], false);
    // The day is not checked against its month; 2025-02-31 is accepted and counts as March 3.
    if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
    // Keeps the 64-bit arithmetic of day_number far from overflow, whatever digits a file name
    // holds.
    if (*year > 100'000'000 || *year < -100'000'000) return std::nullopt;
    return day_number(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
}

// Files whose names carry no date of this prefix are left alone, and one that cannot be removed is
// skipped. With keep 7 on 2025-03-07 (day 20154), the file of 2025-02-28 (day 20147) goes and that
// of 2025-03-01 stays.
void prune(const fs::path& folder, std::string_view file_prefix, std::uint32_t today, std::uint32_t keep) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return;
    for (const fs::directory_entry& entry : it) {
        const std::string name = entry.path().filename().string();
        auto day = date_of_name(name, file_prefix);
        if (!day) continue;
        // A file dated after today, as when the clock was set back, counts as age 0. The plain
        // unsigned subtraction would wrap to a huge age and delete it.
        const std::uint32_t age = *day > today ? 0 : today - *day;
        if (age >= keep) {
            std::error_code ignored;
            fs::remove(entry.path(), ignored);
        }
    }
}

// Works on UTF-8 bytes: C2 85 is U+0085, E2 80 A8 and E2 80 A9 are U+2028 and U+2029. The length
// tests come before each look ahead, so a sequence cut off at the end is copied as it is.
// Backslashes are not doubled, so the result cannot be turned back with certainty.
std::string escape_line_breaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\x85') {
            out += "\\u0085";
            ++i;
        } else if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
                   (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
            out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string file_name(const LocalTime& t) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s.%04lld-%02u-%02u.log", prefix.data(), static_cast<long long>(t.year), t.month,
                  t.day);
    return buf;
}

std::string format_line(const LocalTime& t, std::string_view level, std::int64_t pid, std::string_view message) {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04lld-%02u-%02u %02u:%02u:%02u.%03u", static_cast<long long>(t.year),
                  t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
    std::string line = stamp;
    line += ' ';
    line += level;
    line += " [pid ";
    line += std::to_string(pid);
    line += "] ";
    // Masking comes first, on the raw message, because escaping changes bytes that a secret may
    // have to match.
    line += escape_line_breaks(platform::config::redact_secrets(message));
    line += '\n';
    return line;
}

LocalTime local_time(std::int64_t unix_millis) {
    std::int64_t seconds = unix_millis / 1000;
    std::int64_t millis = unix_millis % 1000;
    // The remainder takes the sign of the instant, so times before 1970 borrow a second: -1 ms
    // becomes second -1 and 999 ms.
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    const std::time_t tt = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&tt, &tm);
    LocalTime t;
    t.year = tm.tm_year + 1900;
    t.month = static_cast<unsigned>(tm.tm_mon + 1);
    t.day = static_cast<unsigned>(tm.tm_mday);
    t.hour = static_cast<unsigned>(tm.tm_hour);
    t.minute = static_cast<unsigned>(tm.tm_min);
    t.second = static_cast<unsigned>(tm.tm_sec);
    t.millisecond = static_cast<unsigned>(millis);
    return t;
}

void write_line(std::string_view level, std::string_view message) {
    const std::optional<fs::path> folder = platform::user_dirs::log_dir();
    if (!folder) return;
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         base::clock::wall_now().time_since_epoch())
                         .count();
    const LocalTime t = local_time(now);
    const std::uint32_t today = day_number(t.year, t.month, t.day);
    // The exchange is atomic, so of several threads writing at the turn of the day just one does
    // the upkeep. The initial 0 makes it run at the first line of a process too.
    if (last_day.exchange(today) != today) {
        std::error_code ignored;
        fs::create_directories(*folder, ignored);
        prune(*folder, prefix, today, keep_days);
    }
    const fs::path path = *folder / file_name(t);
    // O_APPEND puts each write at the current end even when another process has added lines.
    // O_NOFOLLOW makes the open fail when the file name is a symbolic link, and 0600 keeps a new
    // file to its owner.
    constexpr int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
    int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0 && errno == ENOENT) {
        // The folder went during the day: made again at once rather than
        // losing every line until midnight.
        std::error_code ignored;
        fs::create_directories(*folder, ignored);
        fd = ::open(path.c_str(), flags, 0600);
    }
    if (fd < 0) return;
    const std::string line = format_line(t, level, ::getpid(), message);
    // One write call, so lines of two processes appending at once do not mix.
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
}

}  // namespace veltrana::panel::log_file
