#pragma once
// The word-probability interface of the engine and the two models that are
// not backed by a file: the mixture of two models and the placeholder the
// engine holds while no model is installed.
//
// Scores are natural logarithms, higher is better. Every model is immutable
// once built, so any number of threads may read it.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::lm {

namespace trigram {
class TrigramModel;
}

// The two words before a scored one, nearest last; no previous word is the
// start of a sentence.
struct WordsBefore {
    std::optional<std::string_view> older;
    std::optional<std::string_view> previous;
};

class LanguageModel {
public:
    virtual ~LanguageModel() = default;

    // ln P(word after previous); no previous word is the start of a sentence.
    // None when the model does not know the word.
    virtual std::optional<double> pair_score(std::optional<std::string_view> previous,
                                             std::string_view word) const = 0;
    // ln P(word after older, previous).
    virtual std::optional<double> triple_score(std::optional<std::string_view> older,
                                               std::optional<std::string_view> previous,
                                               std::string_view word) const = 0;
    // triple_score of each word after the same two words, out[i] for
    // words[i] (out holds at least as many). A model may look the two words
    // up once for all; the scores are the same.
    virtual void triple_scores(std::optional<std::string_view> older, std::optional<std::string_view> previous,
                               std::span<const std::string_view> words, std::span<std::optional<double>> out) const;
    // triple_scores of the same words after each of `contexts`:
    // out[c × words.size() + i] for words[i] after contexts[c] (out holds at
    // least as many). A model may look each word up once for all contexts;
    // the scores are the same.
    virtual void triple_scores_after_each(std::span<const WordsBefore> contexts, std::span<const std::string_view> words,
                                          std::span<std::optional<double>> out) const;
    // Words likely to follow `word`, best first, at most `limit`.
    virtual std::vector<std::string> successors(std::string_view word, std::size_t limit) const = 0;
    // True only for the placeholder: callers take their fallback path.
    virtual bool is_empty() const = 0;
    // The trigram model whose scores these are, to the last bit, when there
    // is one: a caller that scores the same words many times may then find
    // each word's number once and score by numbers. None for any other
    // model; its callers go on asking by text.
    virtual const trigram::TrigramModel* numbered() const { return nullptr; }

protected:
    LanguageModel() = default;
    LanguageModel(const LanguageModel&) = default;
    LanguageModel(LanguageModel&&) = default;
    LanguageModel& operator=(const LanguageModel&) = default;
    LanguageModel& operator=(LanguageModel&&) = default;
};

// No scores, no successors, is_empty true.
class NoLanguageModel final : public LanguageModel {
public:
    std::optional<double> pair_score(std::optional<std::string_view>, std::string_view) const override {
        return std::nullopt;
    }
    std::optional<double> triple_score(std::optional<std::string_view>, std::optional<std::string_view>,
                                       std::string_view) const override {
        return std::nullopt;
    }
    std::vector<std::string> successors(std::string_view, std::size_t) const override { return {}; }
    bool is_empty() const override { return true; }
};

// Two models mixed in probability space with a fixed weight for `first`.
// Start-up mixes the trigram model (first) with the bigram model at 0.5.
class InterpolatedModel final : public LanguageModel {
public:
    // The weight is clamped to [0, 1]; a NaN weight mixes half and half. A
    // null model stands for NoLanguageModel.
    InterpolatedModel(std::unique_ptr<LanguageModel> first, std::unique_ptr<LanguageModel> second, double weight);

    // Each asks first, then second. When only one knows the word its score
    // is the answer; otherwise ln(max(w·e^a + (1 − w)·e^b, smallest normal)).
    std::optional<double> pair_score(std::optional<std::string_view> previous, std::string_view word) const override;
    std::optional<double> triple_score(std::optional<std::string_view> older, std::optional<std::string_view> previous,
                                       std::string_view word) const override;
    // Both models asked for the whole batch, then mixed word by word.
    void triple_scores(std::optional<std::string_view> older, std::optional<std::string_view> previous,
                       std::span<const std::string_view> words, std::span<std::optional<double>> out) const override;
    // First's list as it is, then second's words not yet listed, until `limit`.
    std::vector<std::string> successors(std::string_view word, std::size_t limit) const override;
    bool is_empty() const override { return false; }

    const LanguageModel& first() const { return *first_; }
    const LanguageModel& second() const { return *second_; }
    double weight() const { return weight_; }

private:
    std::optional<double> mix(std::optional<double> a, std::optional<double> b) const;

    std::unique_ptr<LanguageModel> first_;
    std::unique_ptr<LanguageModel> second_;
    double weight_ = 0.5;
};

// The floor of every probability before its logarithm is taken.
inline constexpr double min_probability = 2.2250738585072014e-308;

}  // namespace veltrana::lm
