/*
 * Thin entry points that hand typed text on to the calculators, the calendar, the modes and the
 * query code, and turn a missing expression key into no_expression_key.
 */
#include "veltrana-core/shortcut/dispatch.hpp"

#include "veltrana-core/engine/query/routing.hpp"
#include "veltrana-core/shortcut/evaluate.hpp"

namespace veltrana::core::shortcut {

std::vector<std::string> evaluate(std::string_view composition, std::optional<char32_t> expression_key,
                                  const calendar::LocalDateTime& now, bool mode_words) {
    // Without a key, evaluate_texts still answers "rq", "sj" and "xq" but returns nothing for
    // other texts.
    return evaluate_texts(composition, expression_key.value_or(no_expression_key), now, mode_words);
}

// The match is exact, so a word with white space around it gives an empty list.
std::vector<std::string> calendar_words(std::string_view text, const calendar::LocalDateTime& now) {
    if (text == "日期") return calendar::date_candidates(now);
    if (text == "时间") return calendar::clock_candidates(now);
    if (text == "星期") return calendar::weekday_words(now);
    return {};
}

std::optional<std::string> parse_code_point(std::string_view text) { return engine::query::parse_code_point(text); }

std::vector<std::string> time_keyword(std::string_view text, const calendar::LocalDateTime& now) {
    return calendar_words(text, now);
}

std::optional<modes::ModeQuery> named_mode(std::string_view text) { return modes::query_mode(text); }

}  // namespace veltrana::core::shortcut
