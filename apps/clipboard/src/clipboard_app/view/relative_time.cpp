/*
 * Words an item's age in two stages: by elapsed milliseconds under an hour, then by the distance
 * between local calendar dates.
 */
#include "clipboard_app/view/relative_time.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>

#include "clipboard_app/text.hpp"

namespace veltrana::clipboard_app::view {

namespace {

std::optional<std::tm> local_date(std::int64_t ms) {
    // Floor division, so that times before the epoch fall on their own day.
    std::int64_t seconds = ms / 1000;
    // Division truncates toward zero: -1 ms gives 0 with remainder -1, so this step makes it
    // second -1.
    if (ms % 1000 < 0) --seconds;
    const auto t = static_cast<std::time_t>(seconds);
    if (static_cast<std::int64_t>(t) != seconds) return std::nullopt;
    std::tm out{};
    if (!::localtime_r(&t, &out)) return std::nullopt;
    return out;
}

// Counts days from the epoch, so subtracting two results crosses month and year ends correctly: 1
// March less 28 February is 1, or 2 in a leap year.
std::int64_t day_number(const std::tm& date) {
    using namespace std::chrono;
    const year_month_day ymd{year(date.tm_year + 1900), month(static_cast<unsigned>(date.tm_mon + 1)),
                             day(static_cast<unsigned>(date.tm_mday))};
    return sys_days(ymd).time_since_epoch().count();
}

}  // namespace

std::string relative_time(std::int64_t now_ms, std::int64_t item_ms) {
    // Wrap-free difference: times from far apart ends of the range.
    const __int128 diff = static_cast<__int128>(now_ms) - item_ms;
    // An item stamped later than now has a negative difference and also lands here.
    if (diff < 60'000) return text("panel.just_now");
    const std::int64_t minutes = static_cast<std::int64_t>(diff / 60'000);
    if (diff < 3'600'000) return text("panel.minutes_ago", {{"count", std::to_string(minutes)}});
    const auto now = local_date(now_ms);
    const auto then = local_date(item_ms);
    if (!now || !then) return {};
    // Dates decide, not hours: 23:30 seen at 00:45 is yesterday after 75 minutes.
    const std::int64_t days = day_number(*now) - day_number(*then);
    if (days <= 0) return text("panel.hours_ago", {{"count", std::to_string(minutes / 60)}});
    if (days == 1) return text("panel.yesterday");
    if (days == 2) return text("panel.day_before_yesterday");
    char buffer[32];
    if (now->tm_year == then->tm_year) {
        std::snprintf(buffer, sizeof buffer, "%02d-%02d", then->tm_mon + 1, then->tm_mday);
    } else {
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", then->tm_year + 1900, then->tm_mon + 1, then->tm_mday);
    }
    return buffer;
}

}  // namespace veltrana::clipboard_app::view
