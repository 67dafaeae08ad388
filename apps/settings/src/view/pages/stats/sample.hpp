#pragma once
// Made-up statistics for the screenshot tour: 300 days of typing, 120 days
// of cloud use and yesterday's and today's hours, always the same for the
// same date and hour, in the shape the statistics loader gives the page.

#include <array>
#include <cstdint>
#include <utility>

#include "stats/figures.hpp"

namespace veltrana::settings::offscreen::sample {

using settings::stats::ApiHourRow;
using settings::stats::Day;
using settings::stats::InputHourRow;

// xorshift64 from a fixed start; each draw advances and returns the state.
struct Generator {
    std::uint64_t state = 0x2545F4914F6CDD1DULL;
    std::uint64_t next();
    std::uint64_t below(std::uint64_t n) { return next() % n; }
};

struct DayHours {
    std::array<InputHourRow, 24> input{};
    std::array<ApiHourRow, 24> cloud{};
};

// One day's hours from 8:00 through `last_hour`; the others stay zero.
DayHours day_hours(unsigned last_hour, Generator& random);
// The whole record; no vocabulary part.
settings::stats::UsageFigures usage_figures(Day today, unsigned hour);

}  // namespace veltrana::settings::offscreen::sample
