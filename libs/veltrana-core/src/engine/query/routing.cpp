/*
 * Chooses which kind of query handles the text before the cursor, and holds helpers that read code
 * points and order candidate lists. route_of is the entry: it puts its tests in a fixed order and
 * the first that holds decides. The expression and question tests both take their key from
 * effective_mode_key, so a change there affects routing as well as the prefix length reported by
 * question_prefix. Nothing is kept between calls.
 */
#include "veltrana-core/engine/query/routing.hpp"
#include "veltrana-core/engine/list_ops.hpp"

#include "veltrana-core/zhuyin/keys.hpp"

#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace veltrana::core::engine::query {

namespace {

bool is_extra(const Candidate& c) {
    return c.kind == CandidateKind::Emoji || c.kind == CandidateKind::Kaomoji || c.kind == CandidateKind::Symbol;
}

// The mode key at the start of the text, under the zhuyin rule.
bool starts_with_key(std::string_view text, std::optional<char32_t> key, bool zhuyin) {
    if (!key || text.empty()) {
        return false;
    }
    // A key that types a zhuyin symbol stays a symbol, or a text could not begin with it without
    // switching mode.
    if (zhuyin && zhuyin::key_symbol(*key)) {
        return false;
    }
    // Compared as UTF-8 bytes, since the key may take more than one.
    return text.starts_with(base::text::encode_utf8(*key));
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// No value means that mode keys are off, as with a code scheme without phonetic input. With
// shuangpin, or a code scheme beside phonetic input, a configured "v" becomes "V", which leaves
// the lowercase letter free for input; keys other than a to z stay as they are.
std::optional<char32_t> effective_mode_key(char32_t configured, const RouteSettings& settings) {
    if (settings.code_scheme && !settings.phonetic_enabled) {
        return std::nullopt;
    }
    if (settings.code_scheme || settings.shuangpin) {
        return (configured >= U'a' && configured <= U'z') ? configured - U'a' + U'A' : configured;
    }
    return configured;
}

bool starts_expression(std::string_view before_cursor, const RouteSettings& settings) {
    return starts_with_key(before_cursor, effective_mode_key(settings.expression_key, settings), settings.zhuyin);
}

// The result is the prefix length in bytes, not characters.
std::optional<std::size_t> question_prefix(std::string_view before_cursor, const RouteSettings& settings) {
    const std::optional<char32_t> key = effective_mode_key(settings.question_key, settings);
    if (starts_with_key(before_cursor, key, settings.zhuyin)) {
        return base::text::utf8_length(*key);
    }
    // This test does not need the mode key, so "?" works even when effective_mode_key gives none.
    if (settings.question_mark && before_cursor.starts_with('?')) {
        return 1;
    }
    return std::nullopt;
}

// Text that is empty or begins with a mode prefix gives false, so its later characters are not
// held against it.
bool has_non_key_char(std::string_view before_cursor, const RouteSettings& settings,
                      base::FunctionRef<bool(char32_t)> is_layout_key) {
    if (before_cursor.empty() || starts_expression(before_cursor, settings) ||
        question_prefix(before_cursor, settings)) {
        return false;
    }
    for (char32_t c : base::text::scalars(before_cursor)) {
        bool key = false;
        if (settings.zhuyin) {
            key = c == U' ' || c == U'\'' || zhuyin::key_symbol(c).has_value();
        } else if (settings.shuangpin) {
            key = c == U'\'' || is_layout_key(c);
        } else {
            // Capitals, digits and signs are no keys here: "xi'an" gives false, "ab@" gives true.
            key = c == U'\'' || (c >= U'a' && c <= U'z');
        }
        if (!key) {
            return true;
        }
    }
    return false;
}

// The order decides: English and nine-key input come before the prefix tests, so a mode key has no
// effect in them, and a key set for both expression and question goes to the expression.
Route route_of(std::string_view before_cursor, const RouteSettings& settings,
               base::FunctionRef<bool(char32_t)> is_layout_key) {
    if (settings.english_mode) return Route::English;
    if (settings.nine_key) return Route::NineKey;
    if (starts_expression(before_cursor, settings)) return Route::Expression;
    if (question_prefix(before_cursor, settings)) return Route::Question;
    if (has_non_key_char(before_cursor, settings, is_layout_key)) return Route::Email;
    if (!settings.code_scheme) return Route::Phonetic;
    return settings.phonetic_enabled ? Route::CodeAndPinyin : Route::CodeOnly;
}

// Reads one to six hex digits after an optional "+". Six digits reach at most 0xFFFFFF, so `value`
// cannot overflow.
std::optional<std::string> parse_code_point(std::string_view text) {
    const bool plus = text.starts_with('+');
    const std::string_view digits = plus ? text.substr(1) : text;
    if (digits.empty() || digits.size() > 6) {
        return std::nullopt;
    }
    char32_t value = 0;
    bool decimal = false;
    for (char c : digits) {
        const int v = hex_value(c);
        if (v < 0) {
            return std::nullopt;
        }
        decimal = decimal || (c >= '0' && c <= '9');
        value = value * 16 + static_cast<char32_t>(v);
    }
    // Without the "+", letters alone could be an ordinary word: "face" is refused, while "+face"
    // and "4e2d" are read.
    if (!plus && !decimal) {
        return std::nullopt;
    }
    // Keeps out surrogates, values above 0x10FFFF and the control characters, including 0x7F to
    // 0x9F.
    if (!base::text::is_scalar(value) || value < 0x20 || (value >= 0x7F && value <= 0x9F)) {
        return std::nullopt;
    }
    return base::text::encode_utf8(value);
}

// The partition is stable, so the ranking within each of the two groups survives.
void extras_last(std::vector<Candidate>& candidates) {
    std::stable_partition(candidates.begin(), candidates.end(), [](const Candidate& c) { return !is_extra(c); });
}

// Puts the first full_code_count code candidates in front, then pinyin, then the remaining code.
// With code A, B, C, a count of 1 and pinyin B, D, the result is A, B, D, C, and the B kept is the
// pinyin one.
std::vector<Candidate> merge_code_and_pinyin(std::vector<Candidate> code, std::size_t full_code_count,
                                             std::vector<Candidate> pinyin) {
    const std::size_t head = std::min(full_code_count, code.size());
    std::vector<Candidate> merged;
    std::unordered_set<std::string> seen;
    auto take = [&](Candidate& c) {
        // The size is tested first, so once the list is full nothing more is recorded or moved.
        // `seen` keeps its own copy of the text, taken before the candidate is moved away.
        if (merged.size() < max_mixed_candidates && seen.insert(c.text).second) {
            merged.push_back(std::move(c));
        }
    };
    for (std::size_t i = 0; i < head; ++i) take(code[i]);
    for (Candidate& c : pinyin) take(c);
    for (std::size_t i = head; i < code.size(); ++i) take(code[i]);
    return merged;
}

std::vector<Candidate> shortcut_candidates(std::vector<std::string> texts) {
    return shortcut::to_candidates(std::move(texts));
}

}  // namespace veltrana::core::engine::query
