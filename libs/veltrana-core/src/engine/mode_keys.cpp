/*
 * Decides whether typed text begins with a key for expression or question mode, cuts that key off,
 * and tells whether unprefixed text holds a character the current keyboard does not type. The
 * checks work on a single ModeKey or on a whole Rules set and keep no state of their own. With
 * zhuyin on, a key that types a zhuyin symbol counts as ordinary input, not as a mode key.
 */
#include "veltrana-core/engine/mode_keys.hpp"

#include "veltrana-base/text/utf8.hpp"
#include "veltrana-core/shuangpin/layout.hpp"
#include "veltrana-core/zhuyin/keys.hpp"

namespace veltrana::core::engine::mode_keys {

namespace {

bool starts_with_question_mark(bool question_mark, std::string_view text) {
    return question_mark && !text.empty() && text.front() == '?';
}

}  // namespace

bool ModeKey::is_prefix_of(std::string_view text, bool zhuyin) const {
    if (text.starts_with(base::text::encode_utf8(expression)) && (!zhuyin || !zhuyin::key_symbol(expression))) {
        return true;
    }
    // This switch is tested without regard to zhuyin, so '?' still opens the mode when the
    // expression key itself is taken by a zhuyin symbol.
    return starts_with_question_mark(question_mark, text);
}

std::string_view strip_mode_prefix(const ModeKey& keys, std::string_view text, bool zhuyin) {
    if (starts_with_question_mark(keys.question_mark, text)) return text.substr(1);
    // The '?' case has already returned, so a true answer here can only come from the expression
    // key, and its UTF-8 length is the right cut.
    if (keys.is_prefix_of(text, zhuyin)) return text.substr(base::text::utf8_length(keys.expression));
    return text;
}

bool starts_with_key(std::string_view text, std::optional<char32_t> key, bool zhuyin) {
    if (!key || text.empty()) return false;
    if (zhuyin && zhuyin::key_symbol(*key)) return false;
    return text.starts_with(base::text::encode_utf8(*key));
}

bool is_expression(std::string_view text, const Rules& rules, bool zhuyin) {
    return starts_with_key(text, rules.expression, zhuyin);
}

bool is_question(std::string_view text, const Rules& rules, bool zhuyin) {
    return starts_with_key(text, rules.question, zhuyin) || starts_with_question_mark(rules.question_mark, text);
}

bool has_mode_prefix(std::string_view text, const Rules& rules, bool zhuyin) {
    return is_expression(text, rules, zhuyin) || is_question(text, rules, zhuyin);
}

std::string_view strip_mode_prefix(const Rules& rules, std::string_view text, bool zhuyin) {
    // starts_with_key() is false for an unset key, which is what makes the dereference valid here
    // and below.
    if (starts_with_key(text, rules.question, zhuyin)) return text.substr(base::text::utf8_length(*rules.question));
    if (starts_with_question_mark(rules.question_mark, text)) return text.substr(1);
    if (starts_with_key(text, rules.expression, zhuyin)) return text.substr(base::text::utf8_length(*rules.expression));
    return text;
}

bool has_foreign_input(std::string_view text, const Rules& rules, const shuangpin::Layout* layout, bool zhuyin) {
    if (text.empty() || has_mode_prefix(text, rules, zhuyin)) return false;
    for (char32_t c : base::text::scalars(text)) {
        bool typed = false;
        // Zhuyin takes precedence over a layout when both are given. With neither, "ni'hao"
        // passes, while "niA" and "ni3" count as foreign.
        if (zhuyin) {
            typed = c == U' ' || c == U'\'' || zhuyin::key_symbol(c).has_value();
        } else if (layout != nullptr) {
            typed = c == U'\'' || layout->is_layout_key(c);
        } else {
            typed = c == U'\'' || (c >= U'a' && c <= U'z');
        }
        if (!typed) return true;
    }
    return false;
}

}  // namespace veltrana::core::engine::mode_keys
