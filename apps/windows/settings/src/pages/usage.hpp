#pragma once
// The usage page: the cloud service's token counts, the amount of text
// committed and the vocabulary of the learning language, read afresh from
// the records folder on every build. It writes nothing.

#include <cstdint>
#include <string>

#include "panel/blocks.hpp"

namespace veltrana::panel {

Node usage_page(Ctx& c, const Settings& s);

// 1,234,567; 999; 0.
std::string group_thousands(std::uint64_t n);
// One decimal place, a trailing ".0" dropped: 1.5, 12, 0.3.
std::string one_decimal(double x);
// "9,999 字", "1.5 万字", "1.2 亿字".
std::string char_count_text(std::uint64_t n);
// From 10 on rounded to a whole number, below with one decimal.
std::string book_ratio_text(double ratio);

}  // namespace veltrana::panel
