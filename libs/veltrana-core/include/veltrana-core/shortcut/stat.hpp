#pragma once
// The statistics shortcut: "stat:1;2;3;4" → mean, median, modes, variances,
// standard deviation, range, extremes, sum, count and the sorted numbers.

#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::shortcut::stat {

// The texts in their fixed order; empty when a piece is no number or there
// is none.
std::vector<std::string> evaluate(std::string_view rest);

// A whole number below 1e15 without decimals (-0 as "0"); anything else with
// six decimals, trailing zeros and point removed; inf, -inf and NaN as such.
std::string format_number(double value);

}  // namespace veltrana::core::shortcut::stat
