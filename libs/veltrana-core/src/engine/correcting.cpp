/*
 * Connects the engine to the spelling corrector and decides whether a text may carry a given
 * syllable. A correction request first passes a gate built from the input scheme, then looks at a
 * cache of one entry, and only then is computed through an adapter that answers the corrector's
 * questions from the engine. The answer is stored even when it is "no correction". The reading
 * check at the end works apart from this and rests on the dictionaries alone.
 */
#include "veltrana-core/engine/correcting.hpp"

#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/query/converting.hpp"
#include "veltrana-core/parser/trie.hpp"

#include <algorithm>
#include <string>

namespace veltrana::core::engine::correcting {

namespace {

// Holds a bare reference, so it must not outlive the engine; correct_spelling makes it as a
// temporary for a single computation.
class EngineSpelling final : public detail::SpellingSource {
public:
    explicit EngineSpelling(Engine& engine) : engine_(engine) {}

    bool enabled() const override { return engine_.spelling_correction; }
    std::uint32_t raw_commit_count(std::string_view letters) const override {
        return engine_.user_data->raw_commit_count(letters);
    }
    bool is_english_word(std::string_view letters) const override {
        // Without a word list no input counts as English, and this test then stops no correction.
        return engine_.english_words && engine_.english_words->word_text(letters).has_value();
    }
    std::uint32_t typo_count(std::string_view typed, std::string_view wanted) const override {
        return engine_.user_data->typo_count(typed, wanted);
    }
    std::optional<detail::PathScore> convert(const parser::SyllablePath& path, bool typo) const override {
        auto sentence = first_sentence(engine_, path, typo);
        if (!sentence) return std::nullopt;
        // The second value tells whether the sentence has a marked word, for which the corrector
        // discards a variant however well it scores.
        return detail::PathScore{sentence->score, query::converting::has_marked_word(*sentence)};
    }

    static std::optional<query::converting::ConvertedSentence> first_sentence(Engine& engine,
                                                                              const parser::SyllablePath& path,
                                                                              bool typo) {
        const auto spellings = parser::syllable_spellings(path);
        // One sentence is requested, since only the first is used; a path that converts to nothing
        // gives no result.
        auto sentences = query::converting::convert_sentence(engine, spellings, typo, false, 1);
        if (sentences.empty()) return std::nullopt;
        return std::move(sentences.front());
    }

private:
    Engine& engine_;
};

}  // namespace

std::optional<correction::Correction> correct_spelling(Engine& engine, std::string_view input) {
    detail::Gate gate;
    gate.shuangpin = engine.shuangpin_layout != nullptr;
    // Left unset without a code scheme, which the gate reads as no limit on length.
    if (engine.code_scheme) gate.code_length = engine.code_scheme->code_length;
    gate.phonetic_enabled = engine.phonetic_enabled;
    if (!detail::gate_allows(gate, input.size())) return std::nullopt;
    {
        auto cache = engine.correction_cache.borrow();
        // The outer optional says whether an entry exists, while its result may itself be empty. A
        // remembered "no correction" is thus returned as a hit and not computed again.
        if (cache->has_value() && (*cache)->input == input) return (*cache)->result;
    }
    // The cache is not held while computing: the conversion below borrows
    // other cells of the engine and must be free to ask anything.
    std::optional<correction::Correction> answer = detail::compute(input, EngineSpelling(engine));
    *engine.correction_cache.borrow() = CorrectionCacheEntry{std::string(input), answer};
    return answer;
}

// Converts with the same typo flag that the corrector uses for the letters as typed, not the one
// it uses for its variants.
std::optional<query::converting::ConvertedSentence> typed_sentence(Engine& engine, const parser::SyllablePath& path) {
    return EngineSpelling::first_sentence(engine, path, true);
}

}  // namespace veltrana::core::engine::correcting

namespace veltrana::core::engine::commit {

namespace {

bool lists_under(const Dictionary& dictionary, std::string_view text, std::string_view syllable) {
    const dictionary::SyllablePattern pattern{syllable, true};
    const auto entries = dictionary.entry_refs(std::span(&pattern, 1));
    return std::any_of(entries.begin(), entries.end(), [&](const dictionary::EntryRef& e) { return e.word == text; });
}

// Asks the main and the extra dictionaries; the supplement and the user's own words have no say
// here.
bool any_lists_under(const Engine& engine, std::string_view text, std::string_view syllable) {
    if (lists_under(engine.main_dictionary, text, syllable)) return true;
    return std::any_of(engine.extra_dictionaries.begin(), engine.extra_dictionaries.end(),
                       [&](const Dictionary& d) { return lists_under(d, text, syllable); });
}

}  // namespace

// A listing under the syllable settles it at once, so a character listed under both "hang" and
// "xing" fits either. One listed only under other syllables does not fit. A text listed nowhere is
// accepted, as nothing speaks against it, but only after every built-in syllable has been tried.
bool reading_fits(const Engine& engine, std::string_view text, std::string_view syllable) {
    if (any_lists_under(engine, text, syllable)) return true;
    for (std::string_view other : parser::builtin_syllables) {
        if (any_lists_under(engine, text, other)) return false;
    }
    return true;
}

}  // namespace veltrana::core::engine::commit
