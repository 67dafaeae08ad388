/*
 * Turns days, hours and counts into the texts, bars and streak of the timeline's day view, and
 * reads the system clock for it. current_hour and local_now each take a reading of their own
 * through now_tm, and local_today takes its day from local_now.
 */
#include "vocabulary/timeline.hpp"

#include <algorithm>
#include <ctime>

#include <fmt/format.h>

#include "view/parts/numbers.hpp"
#include "view/texts.hpp"

namespace veltrana::settings::vocabulary::timeline {

namespace {

// The broken-down local time, or UTC when the zone cannot be read: a clock
// the system cannot convert must not end the settings window.
std::tm now_tm() {
    const std::time_t now = std::time(nullptr);
    std::tm out{};
    // localtime_r fills the caller's own struct, so no static buffer is shared between threads; a
    // null result means the conversion failed.
    if (localtime_r(&now, &out) == nullptr) gmtime_r(&now, &out);
    return out;
}

}  // namespace

std::string date_text(Day day) {
    return view::text_with("timeline.date", {{"year", static_cast<int>(day.year())},
                                             {"month", static_cast<unsigned>(day.month())},
                                             {"day", static_cast<unsigned>(day.day())}});
}

std::string time_text(unsigned hour, unsigned minute) {
    // Hour 0 becomes 12 am, 12 stays 12 pm and 15 becomes 3 pm; the half of the day is chosen from
    // the original hour.
    const unsigned twelve = hour % 12 == 0 ? 12 : hour % 12;
    return view::text_with("timeline.time", {{"half", view::text(hour < 12 ? "timeline.am" : "timeline.pm")},
                                             {"hour", twelve},
                                             {"minute", fmt::format("{:02}", minute)}});
}

unsigned current_hour() { return static_cast<unsigned>(std::clamp(now_tm().tm_hour, 0, 23)); }

Day local_today() { return local_now().day; }

LocalHour local_now() {
    const std::tm t = now_tm();
    // std::tm counts years from 1900 and months from 0: 125 and 2 stand for March 2025.
    return {Day{std::chrono::year{t.tm_year + 1900}, std::chrono::month{static_cast<unsigned>(t.tm_mon + 1)},
                std::chrono::day{static_cast<unsigned>(t.tm_mday)}},
            static_cast<unsigned>(std::clamp(t.tm_hour, 0, 23))};
}

std::vector<view::pages::stats::HourBar> hour_bars(std::span<const std::uint32_t, 24> counts) {
    // The floor of 1 avoids dividing by zero on a day without records. With a largest count of 4,
    // a count of 2 gives a bar of 0.5.
    const std::uint32_t largest = std::max<std::uint32_t>(1, *std::max_element(counts.begin(), counts.end()));
    std::vector<view::pages::stats::HourBar> bars;
    bars.reserve(24);
    for (unsigned h = 0; h < 24; ++h) {
        const std::uint32_t n = counts[h];
        const std::string words = n > 0 ? view::text_with("timeline.hour_words", {{"n", n}})
                                        : std::string(view::text("timeline.none_hour"));
        bars.push_back({fmt::format("{}:00–{}:00 · {}", h, h + 1, words),
                        static_cast<float>(static_cast<double>(n) / static_cast<double>(largest))});
    }
    return bars;
}

std::uint32_t streak(Day day, const std::set<std::chrono::sys_days>& input_days) {
    if (input_days.empty()) return 0;
    std::chrono::sys_days at{day};
    // Steps back once at most: with input on 5 and 6 March, the streak at 7 March is 2 and at 8
    // March 0.
    if (!input_days.contains(at)) at -= std::chrono::days{1};
    std::uint32_t count = 0;
    while (input_days.contains(at)) {
        ++count;
        at -= std::chrono::days{1};
    }
    return count;
}

}  // namespace veltrana::settings::vocabulary::timeline
