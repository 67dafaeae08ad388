// The configuration setters of the engine. Start-up applies them once and
// every hot reload applies them again, so each must be harmless when the
// value did not change: the caches are emptied only where the value can
// change what a query finds.

#include "veltrana-core/engine/config.hpp"
#include "veltrana-core/engine/workers/install.hpp"

#include "veltrana-core/engine/engine.hpp"

#include "veltrana-platform/config/phrases.hpp"

#include "veltrana-base/text/utf8.hpp"

#include <algorithm>

namespace veltrana::core::engine {

namespace config {

namespace {

// No pinyin syllable begins with i, u or v, so a composition starting with one of them can't be
// the start of ordinary pinyin.
bool is_mode_letter(char32_t c) { return c == U'i' || c == U'u' || c == U'v'; }

bool is_ascii_letter_or_digit(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
}

}  // namespace

// The two letters are taken together or not at all: v for both, or one valid letter beside an
// invalid one, leaves both at the defaults of ModeKeys. The question mark switch is copied in
// either case.
ModeKeys accepted_mode_keys(const platform::config::ModeKeys& keys) {
    ModeKeys out;
    out.question_mark = keys.question_mark;
    if (is_mode_letter(keys.expression) && is_mode_letter(keys.question) && keys.expression != keys.question) {
        out.expression_key = static_cast<char>(keys.expression);
        out.question_key = static_cast<char>(keys.question);
    }
    return out;
}

// Accepts printable ASCII punctuation other than the space, and turns down keys with another job:
// letters and digits, the apostrophe that separates syllables, and the two paging keys. Anything
// refused becomes a semicolon.
char32_t usable_aux_code_key(char32_t key, char32_t previous_page, char32_t next_page) {
    const bool usable = key >= U'!' && key <= U'~' && !is_ascii_letter_or_digit(key) && key != U'\'' &&
                        key != previous_page && key != next_page;
    return usable ? key : U';';
}

// Holds the length between 2 and 10: 0 becomes 2 and 50 becomes 10.
std::uint32_t auto_phrase_chars(std::uint32_t max_chars) { return std::clamp<std::uint32_t>(max_chars, 2, 10); }

// The cap is applied in 64 bits before narrowing. Narrowed first, 4294967296 would turn into 0;
// this way it gives 3. Zero stays zero.
std::uint32_t extra_count(std::uint64_t n) { return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, 3)); }

// Yields 1 to 4. Zero is raised to 1, so this setting can't be used to ask for no English words.
std::uint32_t english_max_in_chinese(std::uint64_t n) {
    return n == 0 ? 1 : static_cast<std::uint32_t>(std::min<std::uint64_t>(n, 4));
}

// Yields 1 to 9; zero is raised to 1, and 12 becomes 9.
std::uint32_t english_min_position(std::uint64_t n) {
    return n == 0 ? 1 : static_cast<std::uint32_t>(std::min<std::uint64_t>(n, 9));
}

bool may_stay_half_width(char32_t c) {
    switch (c) {
        case U'!': case U'"': case U'$': case U'\'': case U'(': case U')': case U',': case U'.':
        case U':': case U';': case U'<': case U'>': case U'?': case U'[': case U'\\': case U']':
        case U'^': case U'_': case U'`': case U'{': case U'}': case U'~':
            return true;
        default:
            return false;
    }
}

// Symbols outside the permitted set are dropped without an error, and the order and any repeats
// are kept: ",%," gives two commas.
std::vector<char32_t> half_width_symbols_of(std::string_view text) {
    std::vector<char32_t> out;
    for (char32_t c : base::text::scalars(text)) {
        if (may_stay_half_width(c)) out.push_back(c);
    }
    return out;
}

}  // namespace config

// ---- Dictionaries and tables ----

void Engine::set_base_dictionary_enabled(bool enabled) {
    // The dictionary stores the opposite of the argument, hence the negation. Returning here when
    // nothing changes keeps the caches filled across a reload.
    if (main_dictionary.base_disabled() == !enabled) return;
    main_dictionary.set_base_disabled(!enabled);
    // The supplement follows the main dictionary's switch; set_supplement_dictionary copies the
    // same state into one installed later.
    if (supplement_dictionary) supplement_dictionary->set_base_disabled(!enabled);
    empty_span_cache();
}

void Engine::set_extra_dictionaries(std::vector<Dictionary> dictionaries) {
    extra_dictionaries = std::move(dictionaries);
    // The lists in the caches were read from the dictionaries just replaced. No comparison is
    // made, so every call empties them.
    empty_span_cache();
}

void Engine::set_disabled_dictionary_list(std::vector<std::string> names) {
    std::erase_if(names, [](const std::string& name) { return name.empty(); });
    disabled_dictionaries = std::move(names);
}

std::optional<std::string> Engine::set_custom_phrases(std::vector<query::CustomPhrase> phrases) {
    // Validation comes before the move: on a problem its description is returned and the phrases
    // in use stay as they were. An empty result means the new ones were taken.
    if (auto problem = platform::custom_phrase::validate(phrases)) return problem;
    custom_phrases = std::move(phrases);
    return std::nullopt;
}

void Engine::set_half_width_symbols(std::string_view text) { half_width_symbols = config::half_width_symbols_of(text); }

void Engine::set_fuzzy_rules(fuzzy::FuzzyRules rules) {
    // Compared before the move below, after which the old rules are gone and a change could no
    // longer be seen.
    const bool changed = rules != fuzzy_rules;
    fuzzy_rules = std::move(rules);
    if (changed) empty_span_cache();
}

// ---- Input scheme ----

void Engine::set_phonetic_enabled(bool enabled) {
    // The commit chain is dropped only on a real change and must be compared before the
    // assignment; the two caches are emptied on every call.
    if (enabled != phonetic_enabled) commit_chain.reset();
    phonetic_enabled = enabled;
    reset_correction_cache();
    empty_span_cache();
}

void Engine::set_shuangpin_scheme(std::uint8_t number) {
    // A number past the built-in layouts is not an error: it turns shuangpin off. Numbers run from
    // 0 to builtin_count - 1.
    if (number >= shuangpin::builtin_count) {
        set_shuangpin_layout(nullptr);
        return;
    }
    set_shuangpin_layout(
        std::make_shared<const shuangpin::Layout>(shuangpin::builtin_layout(static_cast<shuangpin::ShuangpinScheme>(number))));
}

void Engine::set_shuangpin_layout(std::shared_ptr<const shuangpin::Layout> layout) {
    // Contents are compared as well as pointers, because set_shuangpin_scheme builds a new object
    // each time and a reload of the same scheme would otherwise look like a change. Two null
    // pointers are equal, so off to off is no change either.
    const bool same = layout == shuangpin_layout || (layout && shuangpin_layout && *layout == *shuangpin_layout);
    if (!same) commit_chain.code_texts.clear();
    shuangpin_layout = std::move(layout);
    reset_correction_cache();
}

void Engine::set_code_scheme(std::optional<CodeScheme> scheme) {
    // The schemes are not compared here, so setting the same one again also resets the chain and
    // both caches.
    commit_chain.reset();
    code_scheme = std::move(scheme);
    reset_correction_cache();
    empty_span_cache();
}

void Engine::set_zhuyin(bool enabled) {
    // Only the chain's code texts go, and only on a change; the span cache is emptied on each
    // call.
    if (enabled != zhuyin) commit_chain.code_texts.clear();
    zhuyin = enabled;
    empty_span_cache();
}

// ---- Behaviour settings ----

void Engine::set_traditional_variant(platform::config::TraditionalVariant variant) {
    if (variant == traditional.variant()) return;
    // The old memo goes with the old converter: its pairs belong to the
    // other variant.
    traditional = TraditionalConverter::build(variant);
}

void Engine::set_learning(bool learning) {
    // learning_off holds the opposite of the argument, so this equality means that nothing
    // changed.
    if (learning_off == !learning) return;
    learning_off = !learning;
    commit_chain.code_texts.clear();
}

void Engine::set_auto_phrase(bool enabled, std::uint32_t max_chars) {
    const std::uint32_t chars = config::auto_phrase_chars(max_chars);
    // The limit is compared after clamping: asking for 50 while 10 is stored counts as no change
    // and keeps the chain's code texts.
    if (enabled == auto_phrase_enabled && chars == auto_phrase_max_chars) return;
    auto_phrase_enabled = enabled;
    auto_phrase_max_chars = chars;
    commit_chain.code_texts.clear();
}

void Engine::set_mode_keys(const platform::config::ModeKeys& keys) { mode_keys = config::accepted_mode_keys(keys); }

void Engine::set_aux_code_key(char32_t key, char32_t previous_page, char32_t next_page) {
    aux_code_key = config::usable_aux_code_key(key, previous_page, next_page);
}

void Engine::set_spelling_correction(bool enabled) {
    if (enabled == spelling_correction) return;
    spelling_correction = enabled;
    reset_correction_cache();
    empty_span_cache();
}

void Engine::set_emoji_count(std::uint64_t n) { emoji_count = config::extra_count(n); }

void Engine::set_kaomoji_count(std::uint64_t n) { kaomoji_count = config::extra_count(n); }

void Engine::set_symbol_count(std::uint64_t n) { symbol_count = config::extra_count(n); }

void Engine::set_english_max_in_chinese(std::uint64_t n) { english_max_in_chinese = config::english_max_in_chinese(n); }

void Engine::set_english_min_position(std::uint64_t n) { english_min_position = config::english_min_position(n); }

void Engine::set_shuangpin_full_pinyin(bool enabled) {
    shuangpin_full_pinyin = enabled;
    reset_correction_cache();
}

void Engine::set_hold_selections(bool enabled) {
    hold_selections = enabled;
    // Selections still held are dropped with the switch, so turning it on again starts with none.
    if (!enabled) held_selections.clear();
}

// ---- Local models ----

void Engine::set_rescoring_model(std::unique_ptr<SentenceScorer> model) {
    workers::install_rescoring_model(*this, std::move(model));
}

void Engine::set_choice_model(std::shared_ptr<const ChoiceScorer> model) {
    workers::install_choice_model(*this, std::move(model));
}

}  // namespace veltrana::core::engine
