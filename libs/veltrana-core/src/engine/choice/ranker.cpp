#include "veltrana-core/engine/choice/ranker.hpp"

#include <algorithm>

namespace veltrana::core::engine::choice {

std::optional<float> CharDistribution::log_probability(std::size_t position, char32_t c) const {
    if (position >= positions.size()) return std::nullopt;
    auto found = positions[position].find(c);
    if (found == positions[position].end()) return std::nullopt;
    return found->second;
}

std::optional<float> CharDistribution::reference_at(std::size_t position) const {
    if (position >= reference.size()) return std::nullopt;
    return reference[position];
}

std::optional<CachedScores> Ranker::cached_result(const ChoiceRequest& request) const {
    if (!answered_ || answered_->request != request) return std::nullopt;
    return CachedScores{answered_->scores, answered_->millis};
}

std::optional<SharedHints> Ranker::sentence_hints(std::string_view context,
                                                  std::span<const std::pair<std::string, bool>> syllables) {
    std::string key = request_key(context, syllables);
    for (auto it = hint_cache_.rbegin(); it != hint_cache_.rend(); ++it) {
        if (it->first == key) return it->second;
    }
    bool queued = std::any_of(pending_hints_.begin(), pending_hints_.end(),
                              [&](const HintRequest& r) { return r.key == key; });
    if (!queued) {
        pending_hints_.push_back(
            HintRequest{std::move(key), std::string(context), SyllableFlags(syllables.begin(), syllables.end())});
    }
    return std::nullopt;
}

void Ranker::store_hints(std::string key, SharedHints hints) {
    std::erase_if(hint_cache_, [&](const auto& entry) { return entry.first == key; });
    hint_cache_.emplace_back(std::move(key), std::move(hints));
    while (hint_cache_.size() > max_hint_entries) hint_cache_.erase(hint_cache_.begin());
}

void Ranker::store_pending(ChoiceRequest request) {
    if (failed_request_ && *failed_request_ == request) {
        // It still replaces what an earlier query left: that list is gone.
        pending_request_.reset();
        return;
    }
    pending_request_ = std::move(request);
}

bool Ranker::store_answer(ChoiceRequest request, std::vector<float> scores, std::uint64_t millis) {
    if (scores.empty() || scores.size() != request.texts.size()) {
        // A queued copy of the failed request would be sent and fail again.
        if (pending_request_ && *pending_request_ == request) pending_request_.reset();
        failed_request_ = std::move(request);
        return false;
    }
    if (failed_request_ && *failed_request_ == request) failed_request_.reset();
    answered_ = AnsweredRequest{std::move(request), std::move(scores), millis};
    return true;
}

}  // namespace veltrana::core::engine::choice
