#pragma once
// Which of the phonetic query's working records are offered, and in which
// order. Several hundred records arrive, many of them one word reached by
// different paths, prefixes or fuzzy spellings; the user's history for this
// very input, a language-model score and the shape of the match decide which
// 500 words (and 100 single characters of the first syllable) survive, and
// the arrangement places them into the display order.

#include "veltrana-core/correction/result.hpp"
#include "veltrana-core/engine/query/phonetic.hpp"
#include "veltrana-core/parser/parser.hpp"
#include "veltrana-core/ranking/code.hpp"
#include "veltrana-core/sentence/viterbi_context.hpp"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrana::core::engine {
class Engine;
}

namespace veltrana::core::ranking {

using engine::query::PhoneticCandidate;

// What the ranking reads of the engine is what the code ranking reads: the
// user's counts, the context score and the n-gram adjustment.
using WordScoring = CodeScoring;

// A word of the user's own word table found for the input, with its reading.
struct UserWord {
    std::string word;
    std::string reading;

    friend bool operator==(const UserWord&, const UserWord&) = default;
};

// Everything one query's ranking reads besides the records.
struct PhoneticContext {
    // The syllable paths, the preferred one first.
    std::span<const parser::SyllablePath> paths;
    bool any_complete = false;
    // Two or more scheme readings: covered lengths are typed-key offsets.
    bool multi = false;
    // With `multi`: the typed-key offset where the first `count` letters and
    // separators of path `path`'s syllables end. Unused otherwise.
    std::function<std::uint64_t(std::size_t path, std::uint64_t count)> map_offset;
    // Exact-length hits of the user word table, in any order.
    std::span<const UserWord> user_words;
    std::string_view query_text;
    std::string_view typed_text;
    const correction::Correction* correction = nullptr;
    const WordScoring* scoring = nullptr;
    // ln of the non-secondary dictionaries' total frequency.
    double total = 0.0;
};

// The values computed once per query for the choice scores.
class ChoiceScorer {
public:
    explicit ChoiceScorer(const PhoneticContext& context);
    // A scorer for one ranking, during which the user's choices stay as
    // they are: whether any choice can score a record is asked once here,
    // not for each of the two thousand records a key ranks.
    static ChoiceScorer for_one_ranking(const PhoneticContext& context);
    // How strongly the user's history ties the record's word to this input:
    // 1024 × (choices under the covered typed prefix) + min(choices under the
    // raw key or the top-list mark, 1023).
    std::uint32_t score(const PhoneticCandidate& record) const;
    // Without a top user word and with nothing chosen under any input yet
    // every score is 0. Inline, as score's first steps: a ranking asks
    // for every record's score.
    bool all_zero() const {
        if (all_zero_at_start_) return *all_zero_at_start_;
        return context_->scoring == nullptr || (top_user_words_.empty() && !context_->scoring->has_input_choices());
    }

private:
    const PhoneticContext* context_;
    std::vector<UserWord> top_user_words_;
    std::string stripped_;
    // "^" and the stripped text: the raw keys are its prefixes.
    std::string raw_keys_;
    // Whether the first p bytes of the stripped text are valid UTF-8, by p.
    std::vector<bool> valid_prefix_;
    std::vector<std::size_t> position_map_;
    // For for_one_ranking, by p as valid_prefix_: bit 0 set when something
    // was chosen under the first p bytes, bit 1 under their raw key. A
    // ranking scores a thousand records, nearly all under prefixes nobody
    // chose anything under; each asked twice cost two lookups of the input.
    std::vector<std::uint8_t> chosen_under_;
    // For for_one_ranking: all_zero() as it was when the scorer was made.
    std::optional<bool> all_zero_at_start_;
    // For for_one_ranking: nothing chosen under any prefix or raw key, so
    // that only the top-list mark can score.
    bool nothing_chosen_ = false;
    // Bit (n mod 64) set for each top user word of n bytes: most records'
    // words have a length none of them has.
    std::uint64_t top_lengths_ = 0;

    // 1 when the record is a complete, regular reading of a top user word.
    // Most words have a length none of the top user words has: told here.
    std::uint32_t top_mark(const PhoneticCandidate& record) const {
        if ((top_lengths_ >> (record.hit.word.size() & 63) & 1) == 0) return 0;
        return matched_top_mark(record);
    }
    // top_mark of a record whose word has the length of a top user word.
    std::uint32_t matched_top_mark(const PhoneticCandidate& record) const;
};

// The user words ranked by the user's use count (higher first), then word,
// then reading; at most 5.
std::vector<UserWord> top_user_words(std::span<const UserWord> words, const WordScoring& scoring);

// The per-record values the comparison reads, in its order.
struct SortRecord {
    bool exact_regular = false;
    std::uint64_t covered = 0;
    std::uint64_t abbreviations = 0;
    bool last_exact = false;
    std::uint8_t tone_agreement = 0;
    std::uint32_t choice = 0;
    std::int64_t score = 0;
    bool fuzzy = false;
    std::size_t chars = 0;
    bool inferior = false;
    std::string_view word;
};

SortRecord sort_record(const PhoneticCandidate& record, std::uint32_t choice, std::int64_t score);
// True when a ranks strictly before b.
bool ranks_before(const SortRecord& a, const SortRecord& b);

// The ranking score: round((l + 0.5 ln(min(use count, 20) + 1) − fuzzy
// penalty) × 1000), NaN giving 0 and large values saturating.
std::int64_t score_of(const PhoneticCandidate& record, double log_probability);

// At most `limit` records, each word once, best first by the comparison;
// above 4 × limit records only the 2 × limit best by the entry sort key are
// compared.
std::vector<PhoneticCandidate> select_best(std::vector<PhoneticCandidate> records, std::size_t limit,
                                           const PhoneticContext& context, const ChoiceScorer& choices);

// How many of `count` records nobody chose the first selection of the
// ranking's main list (the words of a whole input, not the characters of its
// first syllable) keeps, the best by the entry sort key: all of them, or
// fewer when there are too many to compare.
std::size_t main_first_selection(std::size_t count);

// The order of that first selection over (entry sort key, place) pairs: the
// larger key first, the earlier place first among equals. Whatever stands in
// for the selection without the whole list must order by the same rule.
struct EntryKeyFirst {
    template <class Key, class Place>
    bool operator()(const std::pair<Key, Place>& a, const std::pair<Key, Place>& b) const {
        if (a.first != b.first) return a.first > b.first;
        return a.second < b.second;
    }
};

// The inputs of the arrangement besides the records.
struct Arrangement {
    // Largest covered length over all paths (M).
    std::uint64_t max_covered = 0;
    // The covered length counting complete syllables (C).
    std::uint64_t complete_covered = 0;
    // Byte length of the first syllable of the first path (F).
    std::uint64_t first_length = 0;
    bool any_complete = false;
    // The first path's syllables concatenated (J).
    std::string joined;
};

// The display order of the selected records; `choices` runs parallel to
// `records`. Placed with the sentence and ranking subsystem's operations; the
// phonetic query calls it through phonetic_arranger().
std::vector<PhoneticCandidate> arrange_phonetic(std::vector<PhoneticCandidate> records,
                                                std::span<const std::uint32_t> choices, const Arrangement& arrangement);

using PhoneticArranger = std::function<std::vector<PhoneticCandidate>(
    std::vector<PhoneticCandidate>, std::span<const std::uint32_t>, const Arrangement&)>;
// The arrangement the query uses; arrange_phonetic unless replaced.
PhoneticArranger& phonetic_arranger();

// The whole ranking of one query: records in, records in display order out.
std::vector<PhoneticCandidate> rank_phonetic(std::vector<PhoneticCandidate> records, const PhoneticContext& context);

}  // namespace veltrana::core::ranking

namespace veltrana::core::engine::query {

// The 128-bit pre-selection key; larger is better.
struct EntrySortKey {
    std::uint64_t high = 0;
    std::uint64_t low = 0;

    friend auto operator<=>(const EntrySortKey&, const EntrySortKey&) = default;
};
EntrySortKey entry_sort_key(const PhoneticCandidate& record);
// entry_sort_key of a record without fuzzy penalty whose key is `key`, had
// its hit `frequency` instead: for keys of many records that differ only
// by it.
EntrySortKey with_frequency(EntrySortKey key, std::uint32_t frequency);
// entry_sort_key of a record whose key is `key` with an empty word, had
// its hit `word` instead: the word counts only by its length, which is
// worked out here.
EntrySortKey with_word(EntrySortKey key, std::string_view word);

// The record's word's log-probability after the engine's previous words,
// given ln of the total frequency.
double candidate_log_probability(const PhoneticCandidate& record, const ranking::WordScoring& scoring, double total);
// The same given `known`, the model's context score of the record's word.
double candidate_log_probability(const PhoneticCandidate& record, std::optional<double> known,
                                 const ranking::WordScoring& scoring, double total);

// What the ranking reads of an engine: its user-data store, its language
// model after the committed words and the user's n-gram blend.
class EngineScoring final : public ranking::WordScoring {
public:
    explicit EngineScoring(const Engine& engine);
    std::uint32_t use_count(std::string_view word) const override;
    std::uint32_t count_under_input(std::string_view input, std::string_view word) const override;
    bool has_input_choices() const override;
    bool has_choices_under(std::string_view input) const override;
    std::optional<double> context_score(std::string_view word) const override;
    void context_scores(std::span<const std::string_view> words,
                        std::span<std::optional<double>> scores) const override;
    double adjust(std::string_view word, double log_probability) const override;
    bool adjusts() const override;
    bool takes_model_marks() const override { return takes_marks_; }
    std::optional<std::uint64_t> scores_ticket() const override;
    std::optional<ranking::AdjustTicket> adjust_ticket() const override;

private:
    const Engine* engine_;
    // Read once: a ranking asks for a thousand words, and neither the model,
    // the committed words nor the user's n-gram data change during it. The
    // model is null when there is none or it is empty.
    const lm::LanguageModel* model_ = nullptr;
    sentence::NgramContext context_;
    // The engine's context scores compare context_ once, not per word.
    mutable std::uint64_t context_ticket_ = 0;
    const sentence::PersonalNgram* personal_ = nullptr;
    sentence::NgramBlend blend_;
    // The main dictionary's marks are in use for model_.
    bool takes_marks_ = false;
};

// ln(max(1, total frequency of the engine's non-secondary dictionaries)); 0
// without dictionaries.
double total_log_frequency(const Engine& engine);

}  // namespace veltrana::core::engine::query

namespace veltrana::core::engine::query {

// The query's working record of one word, as the arrangement and the list
// trimming call it.
using PhoneticEntry = PhoneticCandidate;

// At most `limit` entries, each text once, best first by the phonetic path's
// key; above 4 × limit entries only the 2 × limit best by entry_sort_key are
// ranked. The kept entries replace the list.
void trim_and_rank(std::vector<PhoneticEntry>& entries, std::size_t limit, const ranking::PhoneticContext& context,
                   const ranking::ChoiceScorer& choices);

// The (word, reading) pairs of the entries that matched their reading in
// full, each once, in the order first met.
std::vector<ranking::UserWord> user_phrase_pairs(std::span<const PhoneticEntry> entries);

}  // namespace veltrana::core::engine::query

namespace veltrana::core::engine::query::phonetic {

// How strongly the user's history ties the entry's word to this input; 0
// means not learned.
std::uint32_t learned_score(const ranking::ChoiceScorer& context, const PhoneticEntry& entry);

// The display order of the entries (arrange_phonetic with the learned scores
// of `context`). `whole` is the longest covered span of any reading,
// `complete` the span of complete syllables, `first` the first syllable's
// length, `reading_text` the first reading's syllables joined.
void arrange_entries(std::vector<PhoneticEntry>& entries, std::uint64_t whole, std::uint64_t complete,
                     std::uint64_t first, bool complete_flag, const ranking::ChoiceScorer& context,
                     std::string_view reading_text);

// Orders the (entry index, aux code) answers for a typed aux code: codes
// exactly as long as the typed one first, then the longer codes first;
// equal keys keep their order.
void aux_code_order(std::vector<std::pair<std::size_t, std::string>>& answers, std::string_view typed);

// At most `limit` records; the user's chosen ones (cleared of their
// secondary flag) are ranked together with the best of the others instead
// of being cut by the first selection.
std::vector<PhoneticCandidate> keep_best(std::vector<PhoneticCandidate> records, std::size_t limit,
                                         const ranking::PhoneticContext& context,
                                         const ranking::ChoiceScorer& choices);

}  // namespace veltrana::core::engine::query::phonetic
