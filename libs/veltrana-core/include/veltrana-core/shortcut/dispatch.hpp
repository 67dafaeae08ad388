#pragma once
// The expression-mode dispatcher: from a whole composition to the ordered
// texts of its shortcut candidates (rq, sj, xq; mode words; numerals, dates
// and the calculator). The caller turns each text into a Shortcut candidate,
// in order and without removing repeats.

#include "veltrana-core/shortcut/calendar.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::shortcut {

// `expression_key` is the configured expression key, or none. Mode words
// (bit, base, stat; uuid and ts are the mode query's) are read only when
// `mode_words` is set. The texts of evaluate_texts (shortcut/evaluate.hpp).
std::vector<std::string> evaluate(std::string_view composition, std::optional<char32_t> expression_key,
                                  const calendar::LocalDateTime& now, bool mode_words);

// The date, time or weekday texts for a candidate word 日期, 时间 or 星期;
// empty for any other text.
std::vector<std::string> calendar_words(std::string_view text, const calendar::LocalDateTime& now);

}  // namespace veltrana::core::shortcut
