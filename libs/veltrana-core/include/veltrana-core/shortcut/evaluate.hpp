#pragma once
// What the expression key offers: from the typed text to the shortcut
// candidates in their offering order. The keywords rq, sj and xq stand
// alone; everything else needs the key in front, after which the mode words
// (bit, base, stat) when they are allowed, or else the numerals, the dates
// and the calculator, in that order.
//
// The code-point shortcut is engine::query::parse_code_point, the Chinese
// keywords 日期, 时间 and 星期 are shortcut::calendar_words and the uuid and
// ts modes are shortcut::modes::query_mode; this file only combines the
// calculators' texts.

#include "veltrana-core/candidate/candidate.hpp"
#include "veltrana-core/shortcut/calendar.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::shortcut {

// The key U+0000 never matches, so that with it only the keywords can.
inline constexpr char32_t no_expression_key = U'\0';

// The texts in offering order; empty when nothing applies. `modes_allowed`
// lets a body name a mode ("bit16:…", "base:…", "stat:…"); without it such
// a body is read like any other.
std::vector<std::string> evaluate_texts(std::string_view typed, char32_t expression_key,
                                        const calendar::LocalDateTime& now, bool modes_allowed);

// The same texts as Shortcut candidates, in the same order.
std::vector<Candidate> evaluate(std::string_view typed, char32_t expression_key, const calendar::LocalDateTime& now,
                                bool modes_allowed);

// The base mode's texts for its argument "number;target base": the digits,
// the equation and, for the targets 2, 8 and 16, the prefixed digits. Empty
// unless the argument is exactly those two parts, as typed.
std::vector<std::string> base_conversion(std::string_view argument);

}  // namespace veltrana::core::shortcut
