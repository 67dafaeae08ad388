#pragma once
// The choice-model step of the query: the first candidates are offered to the
// local choice model, and the one with the best combined score (model,
// language model, position prior) may move to the front of them. The model
// never runs here: scores come from the ranker's cache of an identical
// earlier request, and a miss leaves one pending request for the session.
//
// The engine's parts are reached through ChoiceBackend so that the step
// does not depend on how the engine holds its model, ranker and stores.

#include "veltrana-core/candidate/candidate.hpp"
#include "veltrana-core/engine/query/snapshot.hpp"

#include "veltrana-base/function_ref.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::engine::choice {

// The cache key of a character-distribution request: the prefix, 0x01, then
// each text followed by '|' when its flag is set, '~' when it is clear.
std::string request_key(std::string_view prefix, std::span<const std::pair<std::string, bool>> pairs);

// Text segmentation into dictionary words, filled by the sentence subsystem;
// the default knows no words and never segments.
class Segmenter {
public:
    virtual ~Segmenter() = default;
    // Segments covering the text in order, each a list of words; none when
    // the text cannot be segmented.
    virtual std::optional<std::vector<std::vector<std::string>>> segment(std::string_view text) const;
};
const Segmenter& no_segmenter();

// The language model's pair score: previous word (none at a start) and word.
using PairScore = base::FunctionRef<std::optional<double>(std::optional<std::string_view>, std::string_view)>;

// Cost of a word (or, without segmentation, of a character) the model cannot score.
inline constexpr double unknown_word_score = -18.5;

// Sum of the pair scores over the text's words after `previous`; unknown
// pairs cost -18.5, an unsegmentable text -18.5 per character.
double segment_score(std::optional<std::string_view> previous, std::string_view text, const Segmenter& segmenter,
                     PairScore pair_score);

// The last dictionary word of a context that ends in U+4E00..U+9FFF.
std::optional<std::string> context_last_word(std::string_view context, const Segmenter& segmenter);

// Tables of the ranking, indexed by the tavun tier (0 saver, 1 balanced,
// 2 accurate) or by the candidate position.
inline constexpr std::array<std::size_t, 3> ranked_candidates = {5, 9, 18};
inline constexpr std::array<std::size_t, 3> context_characters = {32, 64, 128};
inline constexpr std::array<double, 5> english_prior = {-0.171, -3.02, -3.02, -4.561, -5.659};
inline constexpr double english_prior_scale = 0.2;
inline constexpr std::array<double, 18> chinese_prior = {-0.071, -3.443, -4.197, -4.944, -5.683, -6.077,
                                                          -6.554, -6.611, -6.736, -6.736, -7.652, -7.498,
                                                          -7.365, -7.835, -8.346, -7.835, -8.346, -8.346};
inline constexpr double sentence_weight = 0.5;
// A Chinese candidate of at least this many characters is a long word.
inline constexpr std::size_t long_word_chars = 4;

// One candidate offered to the model.
struct ChoiceItem {
    std::uint64_t index = 0;
    std::vector<std::uint32_t> units;
};

// What the ranker caches scores for.
struct ChoiceRequest {
    std::string context;
    std::vector<std::uint32_t> units;  // of the first item
    std::vector<std::string> texts;    // of all items, in item order
    bool host_context = false;
    // English-typing mode: the items are English words, not Chinese ones.
    bool english = false;

    friend bool operator==(const ChoiceRequest&, const ChoiceRequest&) = default;
};

// One scored item; its total is model + lm + prior.
struct ChoiceScore {
    std::string text;
    std::uint64_t index = 0;
    double model = 0.0;
    double lm = 0.0;
    double prior = 0.0;

    friend bool operator==(const ChoiceScore&, const ChoiceScore&) = default;
};

// Cached scores of an identical earlier request and the ranker's number.
struct CachedScores {
    std::vector<float> scores;
    std::uint64_t reply_value = 0;
};

// The engine's side of the ranking.
class ChoiceBackend {
public:
    virtual ~ChoiceBackend() = default;
    // ChoiceScorer::build_inputs: typed letters and the candidate's syllables.
    virtual std::optional<std::vector<std::uint32_t>> build_inputs(std::string_view input,
                                                                   std::span<const std::string> syllables) = 0;
    // ChoiceScorer::encode_text.
    virtual std::optional<std::vector<std::uint32_t>> encode_text(std::string_view text) = 0;
    virtual std::optional<CachedScores> cached_result(const ChoiceRequest& request) = 0;
    // Becomes the ranker's one pending request (replacing an older one).
    virtual void store_pending(ChoiceRequest request) = 0;
    // The whole-sentence model's score of each text after the context, when
    // the engine has one; a list of another length is ignored.
    virtual std::optional<std::vector<double>> sentence_scores(std::string_view context,
                                                               std::span<const std::string> texts) = 0;
    virtual double segment_score(std::optional<std::string_view> previous, std::string_view text) = 0;
    virtual std::optional<std::string> context_last_word(std::string_view context) = 0;
    // UserDataStore::count_under_input.
    virtual std::uint32_t count_under_input(std::string_view input, std::string_view word) = 0;
};

struct RankingInput {
    // Text before the cursor, apostrophes removed.
    std::string input;
    std::uint8_t tier = 0;
    bool english = false;
    // The host's text before the caret when it reported one.
    std::optional<std::string_view> surrounding_text;
    // History::recent_text with a character limit.
    base::FunctionRef<std::string(std::size_t)> recent_history;
    // Texts the sentence conversion of this query produced (typo-corrected
    // ones among them): never ranked.
    std::span<const std::string> converted_texts;
};

// What an applied ranking leaves in the engine.
struct RankingOutcome {
    std::vector<ChoiceScore> scores;
    query::LastChoice last_choice;
};

// Ranks in place; none when nothing was applied (no two rankable items, a
// cache miss, a score list of the wrong length, no usable score). A score
// that is not finite never makes its candidate the pick.
std::optional<RankingOutcome> rank_candidates(std::vector<Candidate>& candidates, const RankingInput& in,
                                              ChoiceBackend& backend);

}  // namespace veltrana::core::engine::choice
