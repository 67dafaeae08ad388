#pragma once
// Scoring whole-sentence candidates with a character model, and the two
// sentence scorers the engine's rescoring worker holds: the plain model
// scores a candidate after the context text, the pinyin-to-character model
// after the pinyin and the separator, and can also generate sentences.

#include "veltrana-neural/peltaris/char_model.hpp"

#include "veltrana-core/engine/collaborators.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::neural::peltaris {

namespace scorer {

// Per candidate the sum of the log-probabilities of its characters after the
// context; a candidate longer than context - 1 keeps its last ids.
base::Result<std::vector<double>, ModelError> score(const CharLm& lm, std::string_view context,
                                                    std::span<const std::string> candidates);
// Per candidate the sum after the pinyin and the separator.
base::Result<std::vector<double>, ModelError> score_p2c(const CharLm& lm, std::string_view pinyin,
                                                        std::span<const std::string> candidates);

}  // namespace scorer

class CharLmScorer final : public core::engine::SentenceScorer {
public:
    explicit CharLmScorer(CharLm lm) : lm_(std::move(lm)) {}
    std::vector<double> rescore(std::string_view context, std::string_view pinyin,
                                std::span<const std::string> texts) override;
    const CharLm& model() const { return lm_; }

private:
    CharLm lm_;
};

class P2cScorer final : public core::engine::SentenceScorer {
public:
    explicit P2cScorer(CharLm lm) : lm_(std::move(lm)) {}
    std::vector<double> rescore(std::string_view context, std::string_view pinyin,
                                std::span<const std::string> texts) override;
    std::vector<std::string> generate(std::string_view pinyin, std::size_t count, std::size_t max_new) override;
    bool can_generate() const override { return true; }
    const CharLm& model() const { return lm_; }

private:
    CharLm lm_;
};

// The scorer for a loaded model (the P2C one when its vocabulary has
// "<sep>"), after one warm-up call of its scoring; a failed warm-up is the error.
base::Result<std::unique_ptr<core::engine::SentenceScorer>, ModelError> make_sentence_scorer(CharLm lm);

}  // namespace veltrana::neural::peltaris
