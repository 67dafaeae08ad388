#pragma once
// What one sentence search reads besides the lattice it builds: the syllable
// rows, the dictionaries, the language model, the user's counts and personal
// n-gram, the character-match scorer and the per-span limits. The caller (the
// sentence conversion or the nine-key conversion) fills it per query; the
// search only reads it. It names collaborators by narrow callables rather than
// the whole engine, so that the engine record can hold the search's cache
// without the two headers including each other.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::dictionary {
class Dictionary;
}
namespace veltrana::lm {
class LanguageModel;
}

namespace veltrana::core::sentence {

// The two words before the word being scored; none is the sentence start.
struct NgramContext {
    std::optional<std::string_view> prev;
    std::optional<std::string_view> prev2;
};

struct NgramBlend;

// The user's personal n-gram model as the search sees it. The learning
// records own the real model; until one is installed the blend holds none
// and every transition keeps the language model's score.
class PersonalNgram {
public:
    virtual ~PersonalNgram() = default;
    // The blended natural-log score of `word` after `context`, given the
    // language model's score `base`.
    virtual double bigram_score(const NgramContext& context, std::string_view word, double base,
                                const NgramBlend& blend) const = 0;
    // How often `word` followed any word.
    virtual std::uint32_t follower_count(std::string_view word) const = 0;
    // At least what follower_count answers for any word; the most there is
    // when the model cannot tell.
    virtual std::uint32_t follower_bound() const { return std::numeric_limits<std::uint32_t>::max(); }
    // A number standing for every answer bigram_score gives: another number
    // whenever one of them may have changed, never the same for two models
    // of the process that answer differently, and never 0. None when the
    // model cannot tell, so that nothing computed under it is reused.
    virtual std::optional<std::uint64_t> generation() const { return std::nullopt; }

protected:
    PersonalNgram() = default;
    PersonalNgram(const PersonalNgram&) = default;
    PersonalNgram& operator=(const PersonalNgram&) = default;
};

// The fixed blend parameters of the engine with the personal model of this
// query (none when the user has none).
struct NgramBlend {
    double bigram_weight = 0.8;
    double confidence_scale = 8.0;
    double max_weight = 0.5;
    double trigram_discount = 0.75;
    const PersonalNgram* model = nullptr;
};

}  // namespace veltrana::core::sentence

namespace veltrana::core::sentence::viterbi {

// The longest span, in syllables.
inline constexpr std::size_t max_span = 8;

// One spelling the parser allows at a syllable position.
struct SyllableAlternative {
    std::string text;
    // Set: a whole syllable. Clear: a prefix of one (a lone initial).
    bool complete = true;

    friend bool operator==(const SyllableAlternative&, const SyllableAlternative&) = default;
};

// The alternatives of one position, the primary spelling first.
using SyllableRow = std::vector<SyllableAlternative>;

// A tone typed with a zhuyin syllable.
struct ToneMark {
    bool present = false;
    // 1 to 5.
    std::uint8_t tone = 0;

    friend bool operator==(const ToneMark&, const ToneMark&) = default;
};

// One alternative spelling of a parser position with its cost (fuzzy or
// corrected spellings cost more than the typed one).
struct SourceAlternative {
    std::string text;
    double cost = 0.0;
};

// The parser's view of one position, read only for alternative costs.
struct SourceRow {
    std::vector<SourceAlternative> alternatives;
    // Set: alternatives must equal a syllable. Clear: they are prefixes.
    bool complete = true;
};

// (start syllable index, word text, word syllables) → score; 0.0 without hints.
using CharMatchScorer =
    std::function<double(std::size_t start, std::string_view text, std::span<const std::string> syllables)>;

// The user's learned use count of a word, decayed by its age; 0 when unknown.
using DecayedCount = std::function<std::uint32_t(std::string_view word)>;

struct SearchContext {
    // The engine's dictionaries, main first; none may be null.
    std::vector<const dictionary::Dictionary*> dictionaries;
    // Null: no model (every transition takes its fallback).
    const lm::LanguageModel* language_model = nullptr;
    // Stands for the engine's UserDataStore::decayed_count; empty answers 0.
    DecayedCount decayed_count;
    std::vector<SourceRow> source_rows;
    // One per syllable in zhuyin input, else empty.
    std::vector<ToneMark> tone_marks;
    // Empty scores 0.0.
    CharMatchScorer char_match;
    NgramBlend ngram_blend;
    std::size_t span_word_limit = 6;
    // For a span of one complete syllable.
    std::size_t syllable_word_limit = 12;
    std::size_t partial_span_word_limit = 20;
    std::size_t position_node_cap = 8;

    // At least decayed_count plus the personal model's follower_count for
    // any word, when known. With 0 nobody is asked about a word, and a span
    // reads only the heads of long dictionary runs: the rest weigh less.
    std::optional<std::uint64_t> learned_bound;

    std::uint32_t decayed(std::string_view word) const { return decayed_count ? decayed_count(word) : 0; }
    double match_score(std::size_t start, std::string_view text, std::span<const std::string> syllables) const {
        return char_match ? char_match(start, text, syllables) : 0.0;
    }
};

}  // namespace veltrana::core::sentence::viterbi
