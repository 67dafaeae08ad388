#include "log/log.hpp"

#include "veltrana-base/text/properties.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"

#include <cstdio>
#include <system_error>

namespace veltrana::tsf::log {

namespace fs = std::filesystem;

namespace {

// Zero at load: the first line of the process always finds a change.
std::atomic<std::int32_t> last_log_day{0};

// A decimal integer filling all of `text`, with an optional sign when
// `signed_ok`. Years beyond what a date can mean are not log files of ours.
std::optional<std::int64_t> parse_decimal(std::string_view text, bool signed_ok) {
    bool negative = false;
    if (signed_ok && !text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > 100'000'000) return std::nullopt;
    }
    return negative ? -value : value;
}

}  // namespace

std::int64_t day_number(std::int64_t year, int month, int day) {
    // Whole months beyond December carry into the year, so any month maps.
    std::int64_t m0 = month - 1;
    year += m0 >= 0 ? m0 / 12 : -((11 - m0) / 12);
    m0 -= 12 * (m0 >= 0 ? m0 / 12 : -((11 - m0) / 12));
    const std::int64_t m = m0 + 1;
    // Howard Hinnant's days_from_civil.
    year -= m <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yoe = year - era * 400;
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + (day - 1);
}

std::string log_file_name(const LocalTime& time) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "tsf.%04d-%02d-%02d.log", static_cast<int>(time.year), time.month, time.day);
    return buffer;
}

std::string previous_file_name(const LocalTime& time) {
    std::string name = log_file_name(time);
    name.insert(name.size() - std::string_view(".log").size(), ".1");
    return name;
}

std::string format_line(const LocalTime& time, std::int64_t pid, std::string_view message) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d [pid %lld] ", static_cast<int>(time.year),
                  time.month, time.day, time.hour, time.minute, time.second, time.millisecond,
                  static_cast<long long>(pid));
    std::string line = buffer;
    line.append(message);
    line.push_back('\n');
    return line;
}

std::optional<std::int64_t> log_file_day(std::string_view name) {
    constexpr std::string_view prefix = "tsf.";
    constexpr std::string_view suffix = ".log";
    if (name.size() < prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix)) {
        return std::nullopt;
    }
    std::string_view date = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    // The day's previous file counts as the day's.
    if (date.ends_with(".1")) date.remove_suffix(2);
    // The year's own sign may be "-", so the date splits at its last two.
    const auto day_dash = date.rfind('-');
    if (day_dash == std::string_view::npos || day_dash == 0) return std::nullopt;
    const auto month_dash = date.rfind('-', day_dash - 1);
    if (month_dash == std::string_view::npos) return std::nullopt;
    const auto year = parse_decimal(date.substr(0, month_dash), true);
    const auto month = parse_decimal(date.substr(month_dash + 1, day_dash - month_dash - 1), false);
    const auto day = parse_decimal(date.substr(day_dash + 1), false);
    if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
    return day_number(*year, static_cast<int>(*month), static_cast<int>(*day));
}

void prune_logs(const fs::path& dir, std::int64_t today) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return;
        const auto name = it->path().filename().string();
        const auto day = log_file_day(name);
        if (!day) continue;
        const std::int64_t age = today > *day ? today - *day : 0;
        if (age >= retention_days) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

void write_log_line_in(const fs::path& dir, const LocalTime& time, std::string_view message,
                       std::atomic<std::int32_t>& last_day, std::uint64_t max_bytes) {
    const std::int64_t today = day_number(time.year, time.month, time.day);
    if (last_day.exchange(static_cast<std::int32_t>(today)) != static_cast<std::int32_t>(today)) {
        std::error_code ignored;
        fs::create_directories(dir, ignored);
        prune_logs(dir, today);
    }
    append_line(dir / log_file_name(time), dir / previous_file_name(time), format_line(time, process_id(), message),
                max_bytes);
}

namespace {
thread_local ScopedCapture* capture = nullptr;
}

ScopedCapture::ScopedCapture() : previous_(capture) { capture = this; }
ScopedCapture::~ScopedCapture() { capture = previous_; }

bool ScopedCapture::has(std::string_view prefix) const { return count(prefix) > 0; }

std::size_t ScopedCapture::count(std::string_view prefix) const {
    std::size_t n = 0;
    for (const auto& line : lines_) {
        if (line.starts_with(prefix)) ++n;
    }
    return n;
}

void write_log_line(std::string_view message) noexcept {
    try {
        if (capture != nullptr) {
            capture->add(message);
            return;
        }
        // A host running with rights the user lacks (elevated, the system
        // account, borrowed set-user-id rights) writes nothing into the
        // user's folder, which the user may have pointed anywhere.
        if (!may_write_user_log()) return;
        const auto dir = platform::user_dirs::log_dir();
        if (!dir) return;
        write_log_line_in(*dir, local_now(), message, last_log_day);
    } catch (...) {
        // The log runs inside the host's code; nothing may escape to it.
    }
}

std::string describe_key(std::uint32_t virtual_key, std::optional<char32_t> character) {
    if (!character || *character < 0x20 || (*character >= 0x7F && *character <= 0x9F)) {
        return "vk=" + std::to_string(virtual_key);
    }
    const char32_t c = *character;
    if ((c < 0x80 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) || (c >= 0xAA && base::text::is_alphabetic(c))) {
        return "letter";
    }
    if ((c >= '0' && c <= '9') || (c > 0xB1 && base::text::is_numeric(c))) return "digit";
    if (base::text::is_white_space(c)) return "space";
    return "symbol";
}

}  // namespace veltrana::tsf::log
