// What the key handlers ask of the composition before deciding what a key
// means: a mode query, a code-point query, whether an auxiliary code may
// start, whether the typed syllables are complete; and the shuangpin keys
// shown as full pinyin. All read-only except the four aux-code edits.

#include "veltrana-core/engine/engine.hpp"

#include "veltrana-core/chaizi/table.hpp"
#include "veltrana-core/parser/parser.hpp"
#include "veltrana-core/shortcut/modes.hpp"
#include "veltrana-core/shuangpin/layout.hpp"
#include "veltrana-core/zhuyin/parse.hpp"

#include <algorithm>

namespace veltrana::core::engine {

namespace {

// A custom phrase typed in full wins over the mode its code starts with
// ("uu" as a phrase code is no question query).
bool typed_phrase_code(const Engine& e) {
    if (e.english_typing) return false;
    const std::string_view typed = e.composition.text_before_cursor();
    return std::any_of(e.custom_phrases.begin(), e.custom_phrases.end(),
                       [&](const query::CustomPhrase& p) { return p.enabled && p.code == typed; });
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The fixed set used when the typed text gives no verdict of its own. It has no letters, spaces or
// equals sign.
bool is_arithmetic(char32_t c) {
    return (c >= U'0' && c <= U'9') || c == U'(' || c == U')' || c == U'*' || c == U'+' || c == U'-' || c == U'.' ||
           c == U'/' || c == U'^';
}

}  // namespace

// The mode test looks at the whole text, while the phrase test looks at the part before the
// cursor; a full match with an enabled phrase code switches the mode off.
bool Engine::expression_mode_active() const {
    if (!mode_keys::is_expression(composition.text(), effective_mode_keys(), zhuyin)) return false;
    return !typed_phrase_code(*this);
}

bool Engine::question_mode_active() const {
    if (!mode_keys::is_question(composition.text(), effective_mode_keys(), zhuyin)) return false;
    return !typed_phrase_code(*this);
}

bool Engine::starts_with_mode_key() const {
    return mode_keys::has_mode_prefix(composition.text(), effective_mode_keys(), zhuyin);
}

bool Engine::is_plain_composition() const {
    if (zhuyin || english_typing) return false;
    // Zhuyin has already returned above, so false is passed for it here. The prefix test comes on
    // top of the two mode tests because those give way to a custom phrase code, and a text with a
    // mode prefix is not plain even then.
    return !mode_keys::has_mode_prefix(composition.text(), effective_mode_keys(), false) &&
           !expression_mode_active() && !question_mode_active() && !aux_code_input && !panel;
}

bool Engine::composition_is_lone_question_mark() const { return composition.text() == "?"; }

// Tells whether the text after the question prefix reads as a hexadecimal code point. "4e00"
// passes for its digits, "+face" for its plus, and an empty body passes as a query just begun.
// "face" without a plus passes only if no key of the chaizi table begins with it.
bool Engine::is_code_point_query() const {
    const std::string& text = composition.text();
    const EffectiveModeKeys keys = effective_mode_keys();
    if (!mode_keys::is_question(text, keys, zhuyin)) return false;
    std::string_view body = mode_keys::strip_mode_prefix(keys, text, zhuyin);
    const bool plus = body.starts_with('+');
    if (plus) body.remove_prefix(1);
    // The plus is gone by now, so it does not count toward the six digits, which are enough for
    // the highest code point, 10FFFF. An empty body gets through, since all_of holds for an empty
    // range.
    if (body.size() > 6 || !std::all_of(body.begin(), body.end(), is_hex_digit)) return false;
    const bool digit = std::any_of(body.begin(), body.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (body.empty() || plus || digit) return true;
    // Letters a to f alone may also begin a question about a character's parts.
    std::string lower(body);
    // Only hex letters are left at this point, so adding 32 to A to F is the whole case folding.
    // It works on a copy and leaves the composition as typed.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return c >= 'A' && c <= 'F' ? static_cast<char>(c + 32) : c; });
    return !chaizi::shared_table().has_key_prefix(lower);
}

bool Engine::accepts_expression_char(char32_t c) const {
    if (!expression_mode_active()) return false;
    // Only plain pinyin asks for a verdict that depends on what is already typed. The other
    // schemes, and an undecided verdict, fall through to the fixed arithmetic set.
    if (!shuangpin_layout && !zhuyin && !code_scheme) {
        const std::string_view body = strip_mode_prefix(composition.text());
        switch (shortcut::modes::accepts_char(body, c)) {
            case shortcut::modes::KeyVerdict::Accept:
                return true;
            case shortcut::modes::KeyVerdict::Reject:
                return false;
            case shortcut::modes::KeyVerdict::Undecided:
                break;
        }
    }
    return is_arithmetic(c);
}

// Judges the text before the cursor by the scheme in force, zhuyin first, then shuangpin, then
// pinyin. Empty text and anything in a mode count as not complete.
bool Engine::composition_is_complete() const {
    const std::string_view typed = composition.text_before_cursor();
    if (typed.empty() || expression_mode_active() || question_mode_active() || starts_with_mode_key()) return false;
    if (zhuyin) {
        const zhuyin::ZhuyinParse parse = zhuyin::parse_keys(typed, typed.size());
        // Leftover keys mean that the tail forms nothing yet. The segment list must be tested for
        // emptiness separately, because all_of is true of an empty list. Separators count as
        // finished segments.
        return parse.rest.empty() && !parse.segments.empty() &&
               std::all_of(parse.segments.begin(), parse.segments.end(),
                           [](const zhuyin::ZhuyinSegment& s) { return s.closed || s.is_separator(); });
    }
    if (shuangpin_layout) {
        const shuangpin::Segmentation expansion = shuangpin_layout->expand(typed, fuzzy_rules);
        // Same rule as for zhuyin: no leftover, at least one segment, and every segment either
        // complete or an apostrophe, which separates syllables and can't be complete itself.
        return expansion.rest.empty() && !expansion.segments.empty() &&
               std::all_of(expansion.segments.begin(), expansion.segments.end(),
                           [](const shuangpin::KeySegment& s) { return s.complete || s.keys == "'"; });
    }
    return parser::is_fully_syllabic(typed);
}

bool Engine::aux_key_starts_aux_code(char32_t key) const {
    // The tables are asked last: they are read on their first use.
    if (!aux_code_enabled || key != aux_code_key || aux_code_input || english_typing || aux_tables().empty()) {
        return false;
    }
    // When the semicolon types part of a syllable in the current layout, it can't open an
    // auxiliary code as well.
    if (key == U';' && semicolon_is_shuangpin_key()) return false;
    const std::size_t cursor = composition.cursor();
    // A cursor at 0 or at the end goes on to the completeness test; one in between, such as
    // position 2 of 5, is refused here.
    if (cursor != 0 && cursor < composition.text().size()) return false;
    return composition_is_complete();
}

void Engine::begin_aux_code() {
    // A code already begun is kept: emplacing again would wipe the letters typed so far.
    if (!aux_code_input) aux_code_input.emplace();
}

bool Engine::push_aux_code_letter(char32_t c) {
    // False tells the caller that the letter was not taken, either because no code is open or
    // because it is outside a to z. The range test also makes the narrowing to char below
    // lossless.
    if (!aux_code_input || c < U'a' || c > U'z') return false;
    aux_code_input->push_back(static_cast<char>(c));
    return true;
}

void Engine::leave_aux_code() { aux_code_input.reset(); }

// Gives the full pinyin for the keys before the cursor, or nothing without a shuangpin layout, in
// a mode, while an auxiliary code is open or while a panel is shown.
std::optional<ShuangpinPreedit> Engine::shuangpin_preedit() const {
    if (!shuangpin_layout || !is_plain_composition()) return std::nullopt;
    const std::string_view typed = composition.text_before_cursor();
    const shuangpin::Segmentation expansion = shuangpin_layout->expand(typed, fuzzy_rules);
    ShuangpinPreedit out;
    out.keys = std::string(typed);
    out.pinyin = expansion.pinyin;
    out.incomplete = !expansion.rest.empty();
    if (expansion.rest.empty() && !expansion.segments.empty()) {
        const shuangpin::KeySegment& last = expansion.segments.back();
        // A last segment with a syllable begun but not complete reports that syllable's first
        // byte. Leftover keys skip this step. The cast through unsigned char keeps a high byte
        // from widening as a negative value.
        if (!last.complete && !last.syllable.empty()) out.pending_initial = static_cast<unsigned char>(last.syllable.front());
    }
    return out;
}

}  // namespace veltrana::core::engine
