/*
 * Combines sentence scores with neural ones and files rescoring replies, remembering texts that
 * got no usable scores as failed for one context and pinyin.
 */
#include "veltrana-core/engine/rescoring.hpp"

namespace veltrana::core::engine::rescoring {

// Shifts the score by the weighted gap between the models: score 2, lm_score 1, neural 3 and
// weight 0.5 give 3.
double rescore_key(double score, double lm_score, double neural, double weight) {
    return score + weight * (neural - lm_score);
}

void FailedRescores::remember(std::string_view context, std::string_view pinyin, std::span<const std::string> texts) {
    if (context != context_ || pinyin != pinyin_) {
        clear();
        context_ = std::string(context);
        pinyin_ = std::string(pinyin);
    }
    for (const std::string& text : texts) {
        // A full set is emptied at once, so older failures are forgotten before the next text goes
        // in.
        if (texts_.size() >= max_texts) texts_.clear();
        texts_.insert(text);
    }
}

bool FailedRescores::contains(std::string_view context, std::string_view pinyin, std::string_view text) const {
    return context == context_ && pinyin == pinyin_ && texts_.contains(std::string(text));
}

void FailedRescores::clear() {
    context_.clear();
    pinyin_.clear();
    texts_.clear();
}

// Returns true if the reply brought generated text or scores that were stored. Generated results
// are stored before the context check, so they are kept even when the composition has moved on.
bool apply_reply(sentence::RescoreCache& cache, FailedRescores& failed, RescoreReply reply) {
    bool usable = false;
    if (reply.letters) {
        // Must be read before the move below empties the reply.
        usable = !reply.generated.empty();
        cache.store_generated(*reply.letters, std::move(reply.generated));
    }
    if (reply.texts.empty()) return usable;
    // The composition moved on: its own texts are queued under the new key.
    if (reply.context != cache.context() || reply.pinyin != cache.pinyin()) return usable;
    if (reply.scores.size() != reply.texts.size()) {
        failed.remember(reply.context, reply.pinyin, reply.texts);
        return usable;
    }
    for (std::size_t i = 0; i < reply.texts.size(); ++i) cache.insert(reply.texts[i], reply.scores[i]);
    return true;
}

}  // namespace veltrana::core::engine::rescoring
