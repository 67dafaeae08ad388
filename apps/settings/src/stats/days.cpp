/*
 * Derives totals, ranges, averages and records from a map of days to input counters, without
 * changing it or keeping anything between calls. Several results rely on the map being sorted by
 * date: ranges stop early and ties go to the later day.
 */
#include "stats/days.hpp"

#include <compare>

#include "veltrana-learning/usage_stats/usage_stats.hpp"

namespace veltrana::settings::stats::days {

InputHourRow total(const DayMap& days) {
    InputHourRow out;
    for (const auto& [day, counts] : days) learning::usage_stats::add_counts(out, counts);
    return out;
}

// Starts at the first entry not before start and stops at the first one past end, so days without
// an entry cost nothing. A reversed range gives zero counters.
InputHourRow sum_range(const DayMap& days, Day start, Day end) {
    InputHourRow out;
    if (end < start) return out;
    for (auto it = days.lower_bound(start); it != days.end() && !(end < it->first); ++it) {
        learning::usage_stats::add_counts(out, it->second);
    }
    return out;
}

// Goes through sys_days so that month ends and leap days come out right: 3 March 2024 gives 26
// February. Results before the floor are held at it.
Day week_start(Day day) {
    constexpr Day floor{std::chrono::year{-9999}, std::chrono::January, std::chrono::day{1}};
    const std::chrono::sys_days start = std::chrono::sys_days{day} - std::chrono::days{6};
    return start < std::chrono::sys_days{floor} ? floor : Day{start};
}

std::uint64_t days_with_input(const DayMap& days) {
    std::uint64_t n = 0;
    for (const auto& [day, counts] : days) n += counts.han_chars != 0 ? 1 : 0;
    return n;
}

std::optional<std::pair<Day, InputHourRow>> best_day(const DayMap& days) {
    std::optional<std::pair<Day, InputHourRow>> best;
    for (const auto& [day, counts] : days) {
        if (counts.han_chars == 0) continue;
        // Days are visited in ascending order, so >= replaces an equal earlier day.
        if (!best || counts.han_chars >= best->second.han_chars) best = {day, counts};
    }
    return best;
}

std::optional<std::uint64_t> daily_average(const DayMap& days) {
    const std::uint64_t n = days_with_input(days);
    if (n == 0) return std::nullopt;
    // Integer division: days of 10 and 5 characters average 7.
    return total(days).han_chars / n;
}

std::optional<double> speed(const InputHourRow& counts, std::uint64_t min_ms) {
    // The separate zero test matters when min_ms is 0, where the first test would let a division
    // by zero through. For example, 200 typed characters in 120,000 ms give 100 a minute.
    if (counts.typing_ms < min_ms || counts.typing_ms == 0) return std::nullopt;
    return static_cast<double>(counts.typed_han_chars) * 60'000.0 / static_cast<double>(counts.typing_ms);
}

std::optional<std::pair<Day, double>> fastest_day(const DayMap& days) {
    std::optional<std::pair<Day, double>> best;
    for (const auto& [day, counts] : days) {
        const auto v = speed(counts, counted_speed_ms);
        // strong_order gives doubles a total order, so the comparison always has an answer.
        if (!v) continue;
        // Days walk in date order: >= lets the later day win a tie.
        if (!best || std::strong_order(*v, best->second) >= 0) best = {day, *v};
    }
    return best;
}

}  // namespace veltrana::settings::stats::days
