#pragma once
// The engine's choice-model state: the cache of character hints per request
// key, the hint requests and the candidate request not yet sent, and the
// last candidate request the worker answered. A query reads only answers
// already here and queues the rest; the model runs on its worker thread.
//
// The ranker exists only while a choice model is installed; the engine
// hands out none otherwise, and every use then answers none.

#include "veltrana-core/engine/query/choice_ranking.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace veltrana::core::engine::choice {

// The model's character distribution for the syllables of a conversion:
// per syllable position, log-probabilities by character and one reference
// value.
struct CharDistribution {
    std::vector<std::unordered_map<char32_t, float>> positions;
    std::vector<float> reference;

    // None for an unknown character or a position past the table.
    std::optional<float> log_probability(std::size_t position, char32_t c) const;
    std::optional<float> reference_at(std::size_t position) const;
};

using SharedHints = std::shared_ptr<const CharDistribution>;

// Syllable spellings with their complete flags.
using SyllableFlags = std::vector<std::pair<std::string, bool>>;

struct HintRequest {
    std::string key;
    std::string context;
    SyllableFlags syllables;
};

struct AnsweredRequest {
    ChoiceRequest request;
    std::vector<float> scores;
    // What the worker spent on the scores.
    std::uint64_t millis = 0;
};

class Ranker {
public:
    // Hint answers kept, oldest first.
    static constexpr std::size_t max_hint_entries = 8;

    // The scores of the answered request when it equals `request`.
    std::optional<CachedScores> cached_result(const ChoiceRequest& request) const;
    // Cached hints for (context, syllables): the stored answer (hints, or
    // null when the model had none). Otherwise none, after queueing one hint
    // request for the key unless one is queued already.
    std::optional<SharedHints> sentence_hints(std::string_view context, std::span<const std::pair<std::string, bool>> syllables);

    // The request becomes the one pending candidate request, unless the
    // model already failed on exactly this request: asking again for the
    // same composition would only fail again, and each failure would wake
    // another query that asks again.
    void store_pending(ChoiceRequest request);
    // The query's start drops the hint requests of the previous query.
    void start_query() { pending_hints_.clear(); }

    // Worker exchange.
    bool has_pending_work() const { return pending_request_.has_value() || !pending_hints_.empty(); }
    std::vector<HintRequest> take_hint_requests() { return std::exchange(pending_hints_, {}); }
    std::optional<ChoiceRequest> take_pending_request() { return std::exchange(pending_request_, std::nullopt); }
    // A hint answer replaces any entry of its key; beyond the limit the
    // oldest goes.
    void store_hints(std::string key, SharedHints hints);
    // Kept only when there is one score per text; true then. Any other
    // answer (no scores, a count mismatch) is a failure: it does not count as
    // answered, so the session must not query again for it, and the request
    // is remembered so that store_pending refuses it. Only the latest
    // failure is remembered: going back to an older composition asks once
    // more, which needs the user's keystrokes and so cannot loop.
    bool store_answer(ChoiceRequest request, std::vector<float> scores, std::uint64_t millis);

    const std::vector<HintRequest>& pending_hints() const { return pending_hints_; }
    const std::optional<ChoiceRequest>& pending_request() const { return pending_request_; }
    const std::optional<AnsweredRequest>& answered() const { return answered_; }
    const std::optional<ChoiceRequest>& failed_request() const { return failed_request_; }
    std::size_t hint_entry_count() const { return hint_cache_.size(); }

private:
    std::vector<std::pair<std::string, SharedHints>> hint_cache_;
    std::vector<HintRequest> pending_hints_;
    std::optional<ChoiceRequest> pending_request_;
    std::optional<AnsweredRequest> answered_;
    std::optional<ChoiceRequest> failed_request_;
};

}  // namespace veltrana::core::engine::choice
