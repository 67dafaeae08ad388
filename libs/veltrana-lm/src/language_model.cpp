/*
 * Supplies the batch scoring that a language model gets by default, and a model that blends two
 * others. The default batches come down to single triple_score calls, so a model may override them
 * at whichever level it can share work. The blend asks both models the same question and joins the
 * answers as probabilities, not as logarithms. When only one of them knows a word, its answer is
 * used as it is.
 */
#include "veltrana-lm/language_model.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace veltrana::lm {

void LanguageModel::triple_scores(std::optional<std::string_view> older, std::optional<std::string_view> previous,
                                  std::span<const std::string_view> words, std::span<std::optional<double>> out) const {
    for (std::size_t i = 0; i < words.size() && i < out.size(); ++i) out[i] = triple_score(older, previous, words[i]);
}

// The results form one row of n scores per context. With 4 words, context 2 fills out[8] to
// out[11]; if `out` holds only 10, the loop stops after context 1, because a row is written whole
// or not at all.
void LanguageModel::triple_scores_after_each(std::span<const WordsBefore> contexts,
                                             std::span<const std::string_view> words,
                                             std::span<std::optional<double>> out) const {
    const std::size_t n = words.size();
    for (std::size_t c = 0; c < contexts.size() && (c + 1) * n <= out.size(); ++c) {
        triple_scores(contexts[c].older, contexts[c].previous, words, out.subspan(c * n, n));
    }
}

// A null model is replaced by NoLanguageModel, so the other methods call both without a check.
InterpolatedModel::InterpolatedModel(std::unique_ptr<LanguageModel> first, std::unique_ptr<LanguageModel> second,
                                     double weight)
    : first_(first ? std::move(first) : std::make_unique<NoLanguageModel>()),
      second_(second ? std::move(second) : std::make_unique<NoLanguageModel>()),
      // A NaN weight would turn every score into NaN, which no caller can
      // rank; the even mix start-up uses is the sound reading of it.
      weight_(std::isnan(weight) ? 0.5 : std::clamp(weight, 0.0, 1.0)) {}

// The inputs are natural logarithms: with weight 0.5, probabilities 0.2 and 0.4 give log(0.3). The
// floor min_probability keeps the logarithm finite when both terms underflow to zero.
std::optional<double> InterpolatedModel::mix(std::optional<double> a, std::optional<double> b) const {
    if (!a) return b;
    if (!b) return a;
    return std::log(std::max(weight_ * std::exp(*a) + (1.0 - weight_) * std::exp(*b), min_probability));
}

std::optional<double> InterpolatedModel::pair_score(std::optional<std::string_view> previous,
                                                    std::string_view word) const {
    auto a = first_->pair_score(previous, word);
    return mix(a, second_->pair_score(previous, word));
}

std::optional<double> InterpolatedModel::triple_score(std::optional<std::string_view> older,
                                                      std::optional<std::string_view> previous,
                                                      std::string_view word) const {
    auto a = first_->triple_score(older, previous, word);
    return mix(a, second_->triple_score(older, previous, word));
}

void InterpolatedModel::triple_scores(std::optional<std::string_view> older, std::optional<std::string_view> previous,
                                      std::span<const std::string_view> words,
                                      std::span<std::optional<double>> out) const {
    // Second's answers go through a buffer on the stack, a chunk at a time,
    // so that scoring allocates nothing.
    constexpr std::size_t chunk = 64;
    std::array<std::optional<double>, chunk> other;
    const std::size_t n = std::min(words.size(), out.size());
    for (std::size_t start = 0; start < n; start += chunk) {
        // The last chunk may be short: 150 words are scored as 64, 64 and 22.
        const std::size_t count = std::min(chunk, n - start);
        const auto part = words.subspan(start, count);
        const auto into = out.subspan(start, count);
        // The first model writes straight into `out`, where mix then replaces its scores. The
        // second has to set all `count` entries, as `other` still holds the previous chunk's
        // answers.
        first_->triple_scores(older, previous, part, into);
        second_->triple_scores(older, previous, part, std::span(other).first(count));
        for (std::size_t i = 0; i < count; ++i) into[i] = mix(into[i], other[i]);
    }
}

// The first model's words keep their order and lead; the second only fills the places left,
// without repeats. With limit 3, "a b" and "b c d" give "a b c".
std::vector<std::string> InterpolatedModel::successors(std::string_view word, std::size_t limit) const {
    std::vector<std::string> out = first_->successors(word, limit);
    for (std::string& next : second_->successors(word, limit)) {
        if (out.size() >= limit) break;
        if (std::find(out.begin(), out.end(), next) == out.end()) out.push_back(std::move(next));
    }
    return out;
}

}  // namespace veltrana::lm
