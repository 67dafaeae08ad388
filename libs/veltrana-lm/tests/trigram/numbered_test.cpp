// Scoring by word numbers: a caller that finds the numbers once and scores
// through after() and score_in() gets the text scores to the last bit, in
// every form of the file; only the trigram model (and what shares it) offers
// its numbers, and each mapping is told apart from every other.

#include <gtest/gtest.h>

#include "support.hpp"

#include <numbers>

namespace veltrana::lm {
namespace {

using namespace testing;
using trigram::NgramForm;
using trigram::TrigramModel;

// The number-based score of `word` after (older, previous), read as the text
// scores read their words: an unknown previous word drops both context
// words, an unknown older word only itself.
std::optional<double> score_by_numbers(const TrigramModel& model, std::optional<std::string_view> older,
                                       std::optional<std::string_view> previous, std::string_view word) {
    const auto w = model.find_word(word);
    if (!w) return std::nullopt;
    const auto p = previous ? model.find_word(*previous) : std::nullopt;
    const auto o = p && older ? model.find_word(*older) : std::nullopt;
    const auto pair = o ? model.find_bigram(*o, *p) : std::nullopt;
    return model.score_in(model.after(p, pair), *w) * std::numbers::ln10;
}

TEST(NumberedScores, AgreeWithTheTextScoresInEveryForm) {
    veltrana::testing::ScratchDir dir;
    // A hand-made model and a generated one with contexts of every kind.
    for (const NgramTables& tables : {small_builder().build(), generated_tables(40, 200, 3, true)}) {
        SCOPED_TRACE(tables.words.size());
        std::vector<std::string> texts(tables.words.begin(), tables.words.end());
        texts.push_back("none");
        texts.push_back("");
        for (NgramForm form : {NgramForm::Plain, NgramForm::Compact, NgramForm::Dense, NgramForm::Packed,
                               NgramForm::Narrow}) {
            SCOPED_TRACE(static_cast<int>(form));
            ASSERT_TRUE(trigram::write_ngram(dir / "model.ngram", tables, form).ok());
            const TrigramModel model = map_file(dir / "model.ngram");
            const LanguageModel& as_model = model;
            ASSERT_EQ(as_model.numbered(), &model);
            for (const std::string& w : texts) {
                ASSERT_EQ(score_by_numbers(model, std::nullopt, std::nullopt, w), model.pair_score(std::nullopt, w));
                for (const std::string& p : texts) {
                    ASSERT_EQ(score_by_numbers(model, std::nullopt, p, w), model.pair_score(p, w)) << p << " " << w;
                    for (const std::string& o : texts) {
                        ASSERT_EQ(score_by_numbers(model, o, p, w), model.triple_score(o, p, w))
                            << o << " " << p << " " << w;
                    }
                }
            }
        }
    }
}

TEST(NumberedScores, OnlyTheTrigramModelNumbersItsWordsAndEachMappingIsItsOwn) {
    veltrana::testing::ScratchDir dir;
    ASSERT_TRUE(trigram::write_ngram(dir / "model.ngram", small_builder().build(), NgramForm::Packed).ok());
    TrigramModel first = map_file(dir / "model.ngram");
    const TrigramModel second = map_file(dir / "model.ngram");
    EXPECT_NE(first.identity(), 0u);
    EXPECT_NE(first.identity(), second.identity());
    const std::uint64_t before = first.identity();
    const TrigramModel moved = std::move(first);
    EXPECT_EQ(moved.identity(), before);

    EXPECT_EQ(NoLanguageModel().numbered(), nullptr);
    // A mixture's scores are not the trigram model's, whatever it mixes.
    auto a = std::make_unique<TrigramModel>(map_file(dir / "model.ngram"));
    auto b = std::make_unique<TrigramModel>(map_file(dir / "model.ngram"));
    const InterpolatedModel mixed(std::move(a), std::move(b), 0.5);
    EXPECT_EQ(mixed.numbered(), nullptr);
}

}  // namespace
}  // namespace veltrana::lm
