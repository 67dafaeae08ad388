#pragma once
// The one place where a count becomes text on the settings pages: digit
// grouping, the scaled form with a unit (万 or K), counts of characters and
// the reading-scale sentence. Every separator and unit comes from the
// `numbers` texts of the current UI language, read on each call.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace veltrana::settings::numbers {

std::string with_thousands_separator(std::uint64_t value);
// (scaled number, unit text); none up to 9,999 and when no divisor is reached.
std::optional<std::pair<std::string, std::string>> scaled_unit(std::uint64_t value);
// One decimal, a trailing ".0" dropped, the locale's decimal separator.
std::string one_decimal(double value);
std::string compact(std::uint64_t value);
std::string hanzi_count(std::uint64_t value);
std::string book_scale(std::uint64_t total);

// "9.9 MB", "12 MB", "12.5 MB": a byte count in megabytes (10^6), one decimal
// below 10 and the shortest exact decimal from 10 on.
std::string megabytes(std::uint64_t bytes);

}  // namespace veltrana::settings::numbers
