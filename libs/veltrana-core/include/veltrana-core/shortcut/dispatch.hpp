#pragma once
// The expression-mode dispatcher: from a whole composition to the ordered
// texts of its shortcut candidates (rq, sj, xq; mode words; numerals, dates
// and the calculator). The caller turns each text into a Shortcut candidate,
// in order and without removing repeats.

#include "veltrana-core/shortcut/calendar.hpp"
#include "veltrana-core/shortcut/modes.hpp"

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

// The entry points of the query by their own names.

// A character by its code point: an optional "+" and 1 to 6 hex digits; without
// the "+" one of them must be a decimal digit, so that a word such as "face"
// is no code point. Only scalars from U+0020 on, outside U+007F..U+009F.
std::optional<std::string> parse_code_point(std::string_view text);
// calendar_words.
std::vector<std::string> time_keyword(std::string_view text, const calendar::LocalDateTime& now);
// ("uuid", empty) or ("ts", trimmed argument); none for any other text.
std::optional<modes::ModeQuery> named_mode(std::string_view text);

}  // namespace veltrana::core::shortcut
