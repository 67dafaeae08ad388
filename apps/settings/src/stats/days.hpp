#pragma once
// Sums and bests over the per-day input counters of the statistics page.
// Pure and recomputed on every frame: the map holds one entry per day with
// input, a few hundred in a year.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "stats/figures.hpp"

namespace veltrana::settings::stats::days {

using DayMap = std::map<Day, InputHourRow>;

InputHourRow total(const DayMap& days);
// Both ends included.
InputHourRow sum_range(const DayMap& days, Day start, Day end);
// Six days before: today and the six days before it are the last 7 days.
Day week_start(Day day);
// Days whose Chinese characters are not 0.
std::uint64_t days_with_input(const DayMap& days);
// The most characters; the later day on a tie.
std::optional<std::pair<Day, InputHourRow>> best_day(const DayMap& days);
// Characters over the days with input, truncated.
std::optional<std::uint64_t> daily_average(const DayMap& days);
// The fastest of the days with at least five minutes of typing; the later
// day on a tie.
std::optional<std::pair<Day, double>> fastest_day(const DayMap& days);

// Characters a minute: typed characters x 60,000 / typing milliseconds,
// once the typing time reaches `min_ms`.
std::optional<double> speed(const InputHourRow& counts, std::uint64_t min_ms);

inline constexpr std::uint64_t today_speed_ms = 30'000;
inline constexpr std::uint64_t counted_speed_ms = 300'000;

}  // namespace veltrana::settings::stats::days
