#pragma once
// Which query answers the composition, decided in a fixed order of tests
// (English mode, nine-key mode, the expression key, the question key or '?',
// e-mail input, then the input method: pinyin, shape code or both), and the
// small list operations of the branches that the dispatch assembles itself.

#include "veltrana-core/candidate/candidate.hpp"

#include "veltrana-base/function_ref.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::engine::query {

enum class Route : std::uint8_t {
    English,
    NineKey,
    Expression,
    Question,
    Email,
    Phonetic,
    CodeAndPinyin,
    CodeOnly,
};

// The engine settings the routing reads.
struct RouteSettings {
    bool english_mode = false;
    bool nine_key = false;
    bool code_scheme = false;
    // Pinyin parsing stays on beside a shape-code scheme.
    bool phonetic_enabled = true;
    bool shuangpin = false;
    bool zhuyin = false;
    char32_t expression_key = U'v';
    char32_t question_key = U'u';
    bool question_mark = false;
};

// The mode key as the dispatch matches it: unchanged for plain pinyin; the
// capital under a shuangpin layout or beside a shape-code scheme (typed
// letters are stored lower-case, so the key cannot match them there); none
// for a shape-code scheme without pinyin.
std::optional<char32_t> effective_mode_key(char32_t configured, const RouteSettings& settings);

// The text begins with the effective expression key (under zhuyin only a key
// that types no zhuyin symbol counts).
bool starts_expression(std::string_view before_cursor, const RouteSettings& settings);
// The question prefix: the effective question key (same zhuyin rule) or,
// with the switch on, '?'. Its byte length, or none.
std::optional<std::size_t> question_prefix(std::string_view before_cursor, const RouteSettings& settings);

// Some character of the text is no input key of the scheme (the start of an
// e-mail address or other non-pinyin text). `is_layout_key` answers for the
// active shuangpin layout and is asked only when one is active.
bool has_non_key_char(std::string_view before_cursor, const RouteSettings& settings,
                      base::FunctionRef<bool(char32_t)> is_layout_key);

Route route_of(std::string_view before_cursor, const RouteSettings& settings,
               base::FunctionRef<bool(char32_t)> is_layout_key);

// The character of a code-point shortcut: an optional '+', then 1 to 6 hex
// digits, at least one of them a decimal digit without the '+' (so that a
// word like "face" stays a word); a scalar value from U+0020, not U+007F to
// U+009F. Filled by the shortcut dispatch of the sentence subsystem; this is
// its default.
std::optional<std::string> parse_code_point(std::string_view text);

// Every candidate that is not Emoji, Kaomoji or Symbol before all of those,
// each group in its order.
void extras_last(std::vector<Candidate>& candidates);

// The mixed scheme's list: the first min(c, code count) code candidates, the
// pinyin candidates, the other code candidates, each text once, at most 500.
inline constexpr std::size_t max_mixed_candidates = 500;
std::vector<Candidate> merge_code_and_pinyin(std::vector<Candidate> code, std::size_t full_code_count,
                                             std::vector<Candidate> pinyin);

// Shortcut texts as Shortcut candidates, in order, without removing repeats.
std::vector<Candidate> shortcut_candidates(std::vector<std::string> texts);

}  // namespace veltrana::core::engine::query
