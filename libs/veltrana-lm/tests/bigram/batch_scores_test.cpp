// Many words scored after one history at once give what scoring each word
// alone gives, for the bigram model and for a model that keeps the default.

#include <gtest/gtest.h>

#include "veltrana-lm/bigram_model.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace veltrana::lm {
namespace {

// Puts the same words and histories through the batch call and through the single-word call, and
// asks for equal results in each slot. The helper takes the LanguageModel interface, so one check
// serves the plain bigram model and the mix built around it. A second test passes output spans
// shorter and longer than the word list.
constexpr std::string_view unigrams = "<s>\t10\n我\t6\n们\t4\n零\t0\n好\t10\n";
constexpr std::string_view pairs = "<s>\t我\t5\n我\t们\t3\n零\t们\t9\n我\t好\t1\n";

void expect_same_as_one_by_one(const LanguageModel& model) {
    // 他 is unknown, 零 has count 0, one word is empty, and 们 comes twice, so slots 0 and 6 must
    // both be filled.
    const std::vector<std::string_view> words = {"们", "他", "好", "我", "", "零", "们"};
    const std::optional<std::string_view> histories[] = {std::nullopt, "我", "零", "他", "<s>", ""};
    for (const auto& previous : histories) {
        // A slot the batch call skipped would keep 99.0 and differ from the single score, even
        // where that is nullopt.
        std::vector<std::optional<double>> out(words.size(), 99.0);
        model.triple_scores("好", previous, words, out);
        for (std::size_t i = 0; i < words.size(); ++i) {
            EXPECT_EQ(out[i], model.triple_score("好", previous, words[i]))
                << previous.value_or("(none)") << " " << words[i];
        }
    }
}

TEST(BatchScores, EqualSingleScores) {
    auto model = BigramModel::from_tsv(unigrams, pairs);
    ASSERT_TRUE(model.ok());
    expect_same_as_one_by_one(*model);
    // The move takes the contents of *model, so the check of the plain model has to come first.
    const InterpolatedModel mixed(std::make_unique<BigramModel>(std::move(*model)), nullptr, 0.5);
    expect_same_as_one_by_one(mixed);
}

TEST(BatchScores, FillNoMoreThanBothSpansHold) {
    auto model = BigramModel::from_tsv(unigrams, pairs);
    ASSERT_TRUE(model.ok());
    const std::vector<std::string_view> words = {"们", "好"};
    std::vector<std::optional<double>> out(1, 99.0);
    model->triple_scores(std::nullopt, "我", words, out);
    EXPECT_EQ(out[0], model->pair_score("我", "们"));
    // Three slots for two words: the third must keep its 99.0.
    std::vector<std::optional<double>> wide(3, 99.0);
    model->triple_scores(std::nullopt, "我", words, wide);
    EXPECT_EQ(wide[2], std::optional<double>(99.0));
}

}  // namespace
}  // namespace veltrana::lm
