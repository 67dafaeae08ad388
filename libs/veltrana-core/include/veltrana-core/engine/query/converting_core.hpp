#pragma once
// The parts of sentence conversion that need no engine: the syllable
// alternatives handed to the sentence search, the character match against the
// choice model's distribution, the typed zhuyin tones and the rescoring order.
// engine/query/converting.hpp builds on them with the engine's state.

#include "veltrana-core/engine/choice/ranker.hpp"
#include "veltrana-core/fuzzy/fuzzy.hpp"
#include "veltrana-core/sentence/viterbi_context.hpp"

#include "veltrana-base/function_ref.hpp"
#include "veltrana-dictionary/text_hash.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrana::core::engine::query::converting {

// One spelling of a path (parser::syllable_spellings): the normalised text
// and the complete flag.
using Spelling = std::pair<std::string, bool>;

// What a fuzzy alternative of a typed syllable costs against the syllable
// itself (which costs nothing): half the probability.
inline constexpr double fuzzy_alternative_penalty = 0.6931471805599453;

// A scorer that cannot generate is asked to reorder at least this many.
inline constexpr std::size_t rescored_sentence_count = 6;

// Sentences a long input offers: the first and its alternatives; more when
// the choice model ranks them.
inline constexpr std::size_t sentence_alternatives = 3;
inline constexpr std::size_t ranked_sentence_alternatives = 16;

// How often the user typed `typed` meaning `intended` (decayed).
using TypoCount = base::FunctionRef<std::uint32_t(std::string_view typed, std::string_view intended)>;

// The engine's base penalty of a typo variant by its kind (0 to 3) and the
// cap of the bonus for a slip the user made before.
struct TypoCosts {
    std::array<double, 4> by_kind{5.0, 5.0, 5.5, 5.5};
    double bonus_cap = 3.0;

    friend bool operator==(const TypoCosts&, const TypoCosts&) = default;
};

// The typo variants rows take after their fuzzy ones, and what they cost.
struct TypoSource {
    TypoCount count;
    TypoCosts costs;
    // Clear when `count` answers 0 for every pair: the variants then cost
    // their base penalties alone.
    bool learned = true;
};

class SyllableRowCache;

// The spellings the sentence search may read at each syllable, with their
// costs: per row the typed spelling first (cost 0), then its fuzzy and typo
// alternatives, and the syllable's complete flag.
struct SyllableAlternatives {
    std::vector<sentence::viterbi::SourceRow> rows;
    // Some row holds two or more alternatives.
    bool changed = false;

    // Each spelling expanded with the fuzzy rules; with `typos`, each
    // complete row then takes its typo variants as add_typo_alternatives
    // would add them, built in one pass.
    // With `cache`, rows with typo variants not priced by learned slips
    // are copied from it when it holds them, and kept in it otherwise.
    static SyllableAlternatives from_spellings(std::span<const Spelling> spellings, const fuzzy::FuzzyRules& rules,
                                               const TypoSource* typos = nullptr, SyllableRowCache* cache = nullptr);
    // The same built into `out`, reusing its rows' buffers.
    static void from_spellings_into(SyllableAlternatives& out, std::span<const Spelling> spellings,
                                    const fuzzy::FuzzyRules& rules, const TypoSource* typos = nullptr,
                                    SyllableRowCache* cache = nullptr);

    // Adds (text, penalty) to a complete row; a repeated text keeps the
    // smaller penalty. Nothing happens past the last row or on an incomplete
    // row; otherwise `changed` is set.
    void add(std::size_t row, std::string_view text, double penalty);

    // The rows as the search reads them: every alternative with its row's
    // complete flag.
    std::vector<sentence::viterbi::SyllableRow> search_rows() const;
    // The same built into `out`, reusing its rows' buffers.
    void search_rows_into(std::vector<sentence::viterbi::SyllableRow>& out) const;
};

// The rows with typo variants from_spellings built, kept across keystrokes
// by spelling: building one looks up the variants and weighs each, where a
// row without them is a single spelling. Such a row reads only its spelling,
// the fuzzy rules and the variants' costs; rows priced by learned slips are
// never kept (the counts rise with each slip and fade by the day). Rules or
// costs other than those the kept rows were built under empty it first.
class SyllableRowCache {
public:
    // Enough for every syllable several times over; past it the cache
    // starts again empty.
    static constexpr std::size_t capacity = 2048;

    struct Row {
        sentence::viterbi::SourceRow row;
        // The row holds two or more alternatives, or typo variants.
        bool changed = false;
    };

    // Before rows built under these rules and costs are asked for.
    void prepare(const fuzzy::FuzzyRules& rules, const TypoCosts& costs);
    const Row* find(std::string_view spelling) const;
    void keep(std::string_view spelling, const Row& row);

    std::size_t size() const { return rows_.size(); }
    void clear();

private:
    dictionary::TextMap<Row> rows_;
    fuzzy::FuzzyRules rules_;
    std::optional<TypoCosts> costs_;
};

// The vowel cuts (xi'an for xian) of the composition whose reading lost to
// the other readings by a wide margin with syllables enough after the cut,
// each named by the syllables up to the cut's end and the conversion's typo
// flag. What is typed later follows the cut in both readings alike.
class LostCuts {
public:
    // A composition makes a few; past it the list starts again empty.
    static constexpr std::size_t capacity = 64;

    bool holds(std::string_view key) const;
    void note(std::string key);
    std::size_t size() const { return keys_.size(); }
    void clear() { keys_.clear(); }

private:
    std::vector<std::string> keys_;
};

// Whether some dictionary holds a word of two syllables, kept by the two
// syllables with their complete flags: choosing among paths asks it of the
// syllables around a vowel cut on every keystroke for as long as the cut
// stays in the input. The answers read the dictionaries as the span lists
// do, and are emptied with them.
class PairWords {
public:
    // A composition asks about a few; past it the table starts again empty.
    static constexpr std::size_t capacity = 256;

    std::optional<bool> find(std::string_view key) const;
    void note(std::string key, bool word);
    std::size_t size() const { return answers_.size(); }
    void clear() { answers_.clear(); }

private:
    dictionary::TextMap<bool> answers_;
};

// Typo alternatives are tried only for typo conversions with spelling
// correction on, outside shuangpin, for at least 4 letters in all and no
// incomplete syllable before the last.
bool typo_alternatives_apply(std::span<const Spelling> spellings, bool typo, bool spelling_correction,
                             bool shuangpin);

// Adds, to every complete row, the built-in typo variants of its spelling at
// their base penalty less min(ln(count + 1), bonus cap).
void add_typo_alternatives(SyllableAlternatives& alternatives, std::span<const Spelling> spellings,
                           TypoCount typo_count, const TypoCosts& costs);

// How well a word starting at syllable `start` agrees with the choice
// model's character distribution for the spellings.
double char_match_score(const choice::CharDistribution& distribution, std::span<const Spelling> spellings,
                        std::size_t start, std::string_view word, std::span<const std::string> word_syllables);

// The search's character-match scorer: 0 without a distribution. The
// distribution and the spellings must outlive the scorer.
sentence::viterbi::CharMatchScorer char_match_scorer(const choice::CharDistribution* distribution,
                                                     std::span<const Spelling> spellings);

// The tones typed in zhuyin keys (the text before the cursor), one per
// syllable, when the syllables of the keys begin with the spellings; empty
// otherwise.
std::vector<sentence::viterbi::ToneMark> zhuyin_tones(std::string_view keys, std::span<const Spelling> spellings);

// score + weight × (neural − language model): the order of rescored sentences.
inline double combined_score(double score, double lm_score, double neural, double weight) {
    return score + weight * (neural - lm_score);
}

}  // namespace veltrana::core::engine::query::converting
