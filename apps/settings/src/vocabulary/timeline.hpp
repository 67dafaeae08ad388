#pragma once
// The figures and texts of the vocabulary timeline's day view: dates and
// times in the UI language's order, the hourly bars, the typing streak.

#include <array>
#include <chrono>
#include <cstdint>
#include <set>
#include <span>
#include <string>

#include "view/pages/stats/bar_chart_model.hpp"

namespace veltrana::settings::vocabulary::timeline {

using Day = std::chrono::year_month_day;

// "2025年3月7日" / "3/7/2025": plain numbers in the catalog's order.
std::string date_text(Day day);
// "下午 3:05" / "3:05 PM": twelve-hour clock, 0 shown as 12.
std::string time_text(unsigned hour, unsigned minute);
// The hour 0..23 of the local time; UTC when the time zone cannot be read.
unsigned current_hour();
// Today in the local time zone; UTC when the time zone cannot be read.
Day local_today();
// Today and the hour 0..23, read from one clock reading so that the two
// never straddle midnight.
struct LocalHour {
    Day day{};
    unsigned hour = 0;
};
LocalHour local_now();

// 24 bars: fraction count / largest (largest taken as at least 1) and the
// tip "h:00–h+1:00 · n 个词".
std::vector<view::pages::stats::HourBar> hour_bars(std::span<const std::uint32_t, 24> counts);

// Consecutive days with input counting back from `day` (from the day before
// when `day` itself has none yet, so a today without typing keeps the streak).
std::uint32_t streak(Day day, const std::set<std::chrono::sys_days>& input_days);

}  // namespace veltrana::settings::vocabulary::timeline
