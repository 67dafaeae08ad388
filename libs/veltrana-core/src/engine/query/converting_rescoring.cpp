/*
 * Trims converted sentences by score, reorders them with a neural model's scores, and hands out
 * text that the model generated. Nothing here waits for the model: results are read from the
 * engine's shared rescore cache, and what is absent is queued there for a later query. The
 * engine's generation flag splits the work, so an engine that generates gets margin trimming from
 * rescore but no reordering. Input sentences are expected with the reference score at the front.
 */
#include "veltrana-core/engine/query/converting_rescoring.hpp"

#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/query/converting_core.hpp"
#include "veltrana-core/engine/rescoring.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace veltrana::core::engine::query::converting::rescoring {

bool available(const Engine& engine) { return engine.rescore_worker.has_value(); }

bool sentence_rescoring_applies(const Engine& engine) { return available(engine) && !engine.rescore_can_generate; }

bool generates(const Engine& engine) { return available(engine) && engine.rescore_can_generate; }

namespace {

// Reads the front element, so callers must pass a non-empty list; both return early below two
// results.
double margin_threshold(const Engine& engine, std::span<const sentence::viterbi::Sentence> results) {
    return results.front().score - engine.tuning.rescore_margin;
}

}  // namespace

// Predicts how many sentences the margin in rescore leaves, without changing the list. With a
// margin of 5, scores 10, 9, 3 give 2, while 10, 3, 9 give nullopt because the survivors are not a
// prefix and a count cannot describe them.
std::optional<std::size_t> kept_by_margin(const Engine& engine, std::span<const sentence::viterbi::Sentence> results) {
    if (results.size() < 2) return results.size();
    const double threshold = margin_threshold(engine, results);
    // Compared as rescore drops them: a NaN score is kept.
    const auto dropped = [&](const auto& sentence) { return sentence.score < threshold; };
    const auto first_dropped = std::find_if(results.begin(), results.end(), dropped);
    if (!std::all_of(first_dropped, results.end(), dropped)) return std::nullopt;
    return static_cast<std::size_t>(first_dropped - results.begin());
}

std::vector<sentence::viterbi::Sentence> rescore(Engine& engine, std::vector<sentence::viterbi::Sentence> results,
                                                 std::string_view key) {
    if (results.size() < 2) return results;
    // Taken before the erase, so the cutoff stays fixed while elements shift.
    const double threshold = margin_threshold(engine, results);
    std::erase_if(results, [&](const auto& sentence) { return sentence.score < threshold; });
    if (results.size() < 2 || !sentence_rescoring_applies(engine)) return results;

    const std::string context = engine.left_context(engine.tuning.rescore_context_chars);
    auto cache = engine.rescore_cache.borrow();
    // Must come before the lookups and queueing below, which pass only the sentence text and not
    // the context or key.
    cache->reset_for(context, key);

    const engine::rescoring::FailedRescores& failed = engine.rescore_worker->failed;
    std::vector<double> neural;
    neural.reserve(results.size());
    bool missing = false;
    for (const auto& sentence : results) {
        if (auto score = cache->score_of(sentence.text)) {
            neural.push_back(*score);
        } else if (failed.contains(context, key, sentence.text)) {
            // The model could not score it for this composition; asking
            // again would fail again. Without its score nothing reorders.
            missing = true;
        } else {
            // The worker scores it; the session queries again with the reply.
            cache->queue(sentence.text);
            missing = true;
        }
    }
    // Checked after the whole loop, so one pass queues each unscored sentence. The trimmed list
    // goes back in its incoming order, since a partial set of scores cannot be compared.
    if (missing) return results;

    const double weight = engine.tuning.rescore_weight;
    std::vector<std::size_t> order(results.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // A key that is no number never moves ahead of another.
    auto key_of = [&](std::size_t i) {
        double key = engine::rescoring::rescore_key(results[i].score, results[i].lm_score, neural[i], weight);
        return std::isnan(key) ? -std::numeric_limits<double>::infinity() : key;
    };
    // Sorts indices, best key first; ties keep their incoming order. Sentences are moved only
    // afterwards, because key_of still reads them.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key_of(a) > key_of(b); });
    std::vector<sentence::viterbi::Sentence> sorted;
    sorted.reserve(results.size());
    for (std::size_t i : order) sorted.push_back(std::move(results[i]));

    *engine.choice_applied.borrow() = true;
    *engine.rescored.borrow() = true;
    // Reached once all scores are present, even if the sort changed nothing.
    engine.reordered_by_model = true;
    return sorted;
}

std::vector<std::string> generated_sentences(Engine& engine, std::string_view letters) {
    if (!available(engine)) return {};
    // The model writes from plain full pinyin only: at least six lower-case
    // letters, no apostrophe, no shuangpin keys, no zhuyin keys.
    if (letters.size() < min_generation_letters || engine.shuangpin_layout != nullptr || engine.zhuyin) return {};
    if (!std::all_of(letters.begin(), letters.end(), [](char c) { return c >= 'a' && c <= 'z'; })) return {};
    auto cache = engine.rescore_cache.borrow();
    // A cached answer is returned even when its list is empty; only an absent one leads to a
    // request.
    if (auto texts = cache->generated_for(letters)) return std::move(*texts);
    cache->request_generation(letters);
    return {};
}

}  // namespace veltrana::core::engine::query::converting::rescoring
