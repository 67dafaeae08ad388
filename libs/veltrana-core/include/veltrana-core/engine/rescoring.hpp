#pragma once
// The worker side of neural rescoring: the order key of rescored sentences,
// what one reply of the rescoring worker leaves in the engine's rescore
// cache, and the memory of the requests the model could not answer. The
// query side (rescore, generated_sentences) reads the cache and this memory
// on the pipe worker thread; see engine/query/converting_rescoring.hpp.

#include "veltrana-core/sentence/rescore_cache.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace veltrana::core::engine::rescoring {

// score + weight × (neural − lm_score): with the weight 0.5 the key replaces
// half of the language-model part of the path score by half the neural one.
double rescore_key(double score, double lm_score, double neural, double weight);

// The texts whose scoring failed under one cache key (context, pinyin). The
// model answers a text it cannot score with no scores at all, and asking
// again for the same composition would fail the same way: each failed reply
// would wake a query that queues the texts again, without end. The memory
// follows the key: a new key forgets the old failures.
class FailedRescores {
public:
    // Texts remembered for one key at most; past it the memory starts over,
    // so a long session with a failing model cannot grow it without end.
    static constexpr std::size_t max_texts = 1024;

    void remember(std::string_view context, std::string_view pinyin, std::span<const std::string> texts);
    bool contains(std::string_view context, std::string_view pinyin, std::string_view text) const;
    void clear();
    std::size_t size() const { return texts_.size(); }

private:
    std::string context_;
    std::string pinyin_;
    std::unordered_set<std::string> texts_;
};

// One reply of the rescoring worker.
struct RescoreReply {
    std::uint64_t request = 0;
    std::string context;
    std::string pinyin;
    std::vector<std::string> texts;
    // One per text, or fewer (typically none) when the model failed.
    std::vector<double> scores;
    // Set when the request asked for generation.
    std::optional<std::string> letters;
    std::vector<std::string> generated;
};

// Stores what the reply brings: the generated list under its letters, and
// the scores text by text when the reply's key is the cache's current one
// and there is one score per text. A reply with fewer scores than texts is
// remembered as failed for its key; one for an older key is dropped. True
// when the reply brought something a new query can use (scores or a
// non-empty generated list): only then does it count as answered.
bool apply_reply(sentence::RescoreCache& cache, FailedRescores& failed, RescoreReply reply);

}  // namespace veltrana::core::engine::rescoring
