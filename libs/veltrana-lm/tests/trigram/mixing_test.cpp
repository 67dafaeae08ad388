// Mixing two models, and the placeholder model.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support.hpp"

#include "veltrana-lm/bigram_model.hpp"
#include "veltrana-lm/language_model.hpp"

#include <cmath>
#include <limits>
#include <memory>

namespace veltrana::lm {
namespace {

using ::testing::ElementsAre;

// A model of fixed answers, to see what the mixture does with them.
class Fixed final : public LanguageModel {
public:
    // The answers are set once here; the models' contexts and words are ignored by the methods
    // below.
    Fixed(std::optional<double> score, std::vector<std::string> next) : score_(score), next_(std::move(next)) {}
    std::optional<double> pair_score(std::optional<std::string_view>, std::string_view) const override { return score_; }
    std::optional<double> triple_score(std::optional<std::string_view>, std::optional<std::string_view>,
                                       std::string_view) const override {
        return score_;
    }
    // Cuts the list at the limit. The minimum keeps the end iterator inside next_ when more words
    // are asked for than it has.
    std::vector<std::string> successors(std::string_view, std::size_t limit) const override {
        return {next_.begin(), next_.begin() + static_cast<std::ptrdiff_t>(std::min(limit, next_.size()))};
    }
    // Says it has content even when both answers are empty, so the mixture cannot take it for the
    // placeholder.
    bool is_empty() const override { return false; }

private:
    std::optional<double> score_;
    std::vector<std::string> next_;
};

// Both parts list no successors, as these cases look at scores alone. The weight is the share of
// the first model, and 1 - weight that of the second.
InterpolatedModel mixed(std::optional<double> a, std::optional<double> b, double weight) {
    return InterpolatedModel(std::make_unique<Fixed>(a, std::vector<std::string>{}),
                             std::make_unique<Fixed>(b, std::vector<std::string>{}), weight);
}

TEST(Interpolation, MixesInProbabilitySpace) {
    const double a = std::log(0.2);
    const double b = std::log(0.6);
    struct Case {
        std::optional<double> first;
        std::optional<double> second;
        double weight;
        std::optional<double> expected;
    };
    // Scores are natural logarithms, so the mixture has to leave log space to add: 0.5 * 0.2 + 0.5
    // * 0.6 = 0.4 in the first case and 0.05 + 0.45 = 0.5 in the second. A NaN weight acts as 0.5.
    // In the last case exp(-800) and exp(-900) both underflow to 0, whose logarithm would be minus
    // infinity; the floor is the smallest normal double, about -708.4 as a logarithm.
    const Case cases[] = {
        {a, b, 0.5, std::log(0.4)},
        {a, b, 0.25, std::log(0.25 * 0.2 + 0.75 * 0.6)},
        {a, b, -1.0, b},                            // clamped to 0: second only
        {a, b, 2.0, a},                             // clamped to 1: first only
        {a, b, std::numeric_limits<double>::quiet_NaN(), std::log(0.4)},
        {a, a, 0.5, a},
        {std::nullopt, b, 0.9, b},                  // second's answer unchanged
        {a, std::nullopt, 0.1, a},
        {std::nullopt, std::nullopt, 0.5, std::nullopt},
        {-800.0, -900.0, 0.5, std::log(2.2250738585072014e-308)},  // floored
    };
    for (const Case& c : cases) {
        const InterpolatedModel m = mixed(c.first, c.second, c.weight);
        auto pair = m.pair_score("x", "y");
        auto triple = m.triple_score("w", "x", "y");
        // Has to stop the test on a mismatch, because the value is dereferenced below.
        ASSERT_EQ(pair.has_value(), c.expected.has_value());
        // Equal without tolerance: Fixed answers pairs and triples alike, so any difference would
        // come from the mixture.
        EXPECT_EQ(pair, triple);
        if (c.expected) {
            EXPECT_NEAR(*pair, *c.expected, 1e-12) << c.weight;
        }
    }
    EXPECT_EQ(mixed(a, b, -1.0).weight(), 0.0);
    EXPECT_EQ(mixed(a, b, 2.0).weight(), 1.0);
    EXPECT_FALSE(mixed(a, b, 0.5).is_empty());
}

TEST(Interpolation, SuccessorsTakeFirstThenNewWordsOfSecond) {
    // "b" is in both lists and must come out once, at its place in the first. With a limit of 4
    // the merged list a, b, c, d, e loses its last word.
    InterpolatedModel m(std::make_unique<Fixed>(0.0, std::vector<std::string>{"a", "b"}),
                        std::make_unique<Fixed>(0.0, std::vector<std::string>{"b", "c", "d", "e"}), 0.5);
    EXPECT_THAT(m.successors("x", 4), ElementsAre("a", "b", "c", "d"));
    EXPECT_THAT(m.successors("x", 10), ElementsAre("a", "b", "c", "d", "e"));
    EXPECT_TRUE(m.successors("x", 0).empty());
}

TEST(Interpolation, TrigramWithBigramListsTheBigramSuccessors) {
    // Declared before the models, so it is destroyed after them and the mapped file's folder
    // outlives the mapping.
    veltrana::testing::ScratchDir dir;
    auto trigram = std::make_unique<TrigramModel>(testing::write_and_map(dir / "zh.ngram", testing::small_builder().build()));
    auto bigram = BigramModel::from_tsv("我\t3\n爱\t2\n北京\t1\n", "我\t爱\t2\n我\t北京\t1\n");
    ASSERT_TRUE(bigram.ok());
    // The expected values are taken now, because both models are moved into the mixture below and
    // must not be used afterwards.
    const auto expected = bigram->successors("我", 5);
    const auto bigram_score = bigram->pair_score("我", "爱");
    const auto trigram_score = trigram->pair_score("我", "爱");
    InterpolatedModel m(std::move(trigram), std::make_unique<BigramModel>(std::move(*bigram)), 0.5);
    // The trigram model lists no successors, so the bigram model's list comes through in its own
    // order.
    EXPECT_EQ(m.successors("我", 5), expected);
    EXPECT_THAT(expected, ElementsAre("爱", "北京"));
    EXPECT_TRUE(m.successors("我", 0).empty());
    EXPECT_NEAR(*m.pair_score("我", "爱"), std::log(0.5 * std::exp(*trigram_score) + 0.5 * std::exp(*bigram_score)), 1e-12);
    // Only the trigram model knows 天安门.
    EXPECT_EQ(m.pair_score(std::nullopt, "天安门"), m.first().pair_score(std::nullopt, "天安门"));
}

TEST(Interpolation, BatchScoresEqualSingleScores) {
    veltrana::testing::ScratchDir dir;
    auto trigram = std::make_unique<TrigramModel>(testing::write_and_map(dir / "zh.ngram", testing::small_builder().build()));
    auto bigram = BigramModel::from_tsv("<s>\t5\n我\t3\n爱\t2\n北京\t1\n", "<s>\t我\t2\n我\t爱\t2\n我\t北京\t1\n");
    ASSERT_TRUE(bigram.ok());
    const InterpolatedModel mixed(std::move(trigram), std::make_unique<BigramModel>(std::move(*bigram)), 0.5);
    // More words than the mixture buffers at once, known and unknown to
    // either model.
    const std::string_view vocabulary[] = {"我", "爱", "北京", "天安门", "<s>", "<unk>", "无", ""};
    std::vector<std::string_view> words;
    // 5 and 8 have no common factor, so the steps visit all eight words (0, 5, 2, 7, 4, 1, 6, 3)
    // before repeating. The 150 entries are 18 full rounds and 6 more.
    for (std::size_t i = 0; i < 150; ++i) words.push_back(vocabulary[(i * 5) % std::size(vocabulary)]);
    const std::optional<std::string_view> contexts[] = {std::nullopt, "我", "爱", "无", "<s>"};
    // Both parts are checked before the mixture, so a batch fault in one of them shows up under
    // its own name.
    for (const LanguageModel* model : {&mixed.first(), &mixed.second(), static_cast<const LanguageModel*>(&mixed)}) {
        for (const auto& older : contexts) {
            for (const auto& previous : contexts) {
                // One slot more than there are words, all set to 99.0. The batch call must fill
                // the first 150 and leave the spare one alone, which the check after the loop
                // confirms.
                std::vector<std::optional<double>> out(words.size() + 1, 99.0);
                model->triple_scores(older, previous, words, out);
                for (std::size_t i = 0; i < words.size(); ++i) {
                    // Exact equality: scoring in a batch may share work between words but must not
                    // change a single bit of a result.
                    ASSERT_EQ(out[i], model->triple_score(older, previous, words[i]))
                        << older.value_or("-") << " " << previous.value_or("-") << " " << words[i];
                }
                EXPECT_EQ(out.back(), std::optional<double>(99.0));
            }
        }
        testing::expect_batch_as_single(*model, std::vector<std::string>(std::begin(vocabulary), std::end(vocabulary)));
    }
}

TEST(Interpolation, NullModelsStandForThePlaceholder) {
    // A null pointer is accepted and replaced by an empty model, so first() can still be called.
    // That model has no answer, so the second one's -1.0 passes through without being weighted.
    InterpolatedModel m(nullptr, std::make_unique<Fixed>(-1.0, std::vector<std::string>{"a"}), 0.5);
    EXPECT_TRUE(m.first().is_empty());
    EXPECT_EQ(m.pair_score(std::nullopt, "y"), -1.0);
}

TEST(NoModel, AnswersNothing) {
    const NoLanguageModel none;
    // Called through the base class, the way the mixture uses its parts.
    const LanguageModel& model = none;
    EXPECT_FALSE(model.pair_score("a", "b").has_value());
    EXPECT_FALSE(model.pair_score(std::nullopt, "b").has_value());
    EXPECT_FALSE(model.triple_score("a", "b", "c").has_value());
    EXPECT_TRUE(model.successors("a", 10).empty());
    EXPECT_TRUE(model.is_empty());
}

}  // namespace
}  // namespace veltrana::lm
