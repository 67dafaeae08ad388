// Scoring continuations of a context with the trigram model: the context
// line and window, the segmentation of candidates, unknown characters with
// and without "<unk>", and the beam's order.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support.hpp"

#include "veltrana-lm/trigram/search.hpp"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace veltrana::lm {
namespace {

using namespace testing;
using trigram::SearchState;
using trigram::TrigramModel;
using trigram::Units;
using ::testing::ElementsAre;

constexpr double ln10 = 2.302585092994046;
constexpr double minus_infinity = -std::numeric_limits<double>::infinity();

class ContinuationScores : public ::testing::Test {
protected:
    double one(std::string_view context, std::string candidate) const {
        const std::vector<std::string> candidates{std::move(candidate)};
        auto out = model.score_continuations(context, candidates);
        EXPECT_EQ(out.size(), 1u);
        return out.empty() ? std::nan("") : out[0];
    }

    veltrana::testing::ScratchDir dir;
    // Vocabulary: <s> <unk> 北京 天安门 我 爱 (see support.hpp for the scores).
    TrigramModel model = write_and_map(dir / "zh.ngram", small_builder().build());
};

TEST_F(ContinuationScores, FollowTheSegmentationOfContextAndCandidate) {
    struct Case {
        std::string_view context;
        std::string candidate;
        double log10;
    };
    // 我 爱 北京: unigram −1, bigram −0.75, trigram −0.25. 北 alone is no
    // word, so 北京 beats <unk> <unk> (−6.3125 − 6).
    const Case cases[] = {
        {"", "我爱北京", -1.0 - 0.75 - 0.25},
        {"我爱", "北京", -0.25},
        {"我", "爱北京", -0.75 - 0.25},
        // Only the last line counts; a context ending in a break is empty.
        {"天安门\n我爱", "北京", -0.25},
        {"天安门\r我爱", "北京", -0.25},
        {"我爱\r\n", "北京", -1.5},
        {"我爱\n", "北京", -1.5},
        {"我爱\r", "北京", -1.5},
        // Characters the vocabulary lacks are one <unk> each: −6, then
        // (<unk>'s back-off 0) + −6 for each further one.
        {"", "xyz", -18.0},
        {"", "\xFF\xFE", -12.0},
        // An empty candidate stays where the context ended.
        {"", "", 0.0},
        {"我爱", "", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.context) + " | " + c.candidate);
        const double score = one(c.context, c.candidate);
        EXPECT_TRUE(std::isfinite(score));
        EXPECT_DOUBLE_EQ(score, c.log10 * ln10);
    }
    EXPECT_EQ(one("我爱", ""), 0.0);
}

TEST_F(ContinuationScores, OnlyTheLastTwelveCharactersOfTheLastLineTakePart) {
    const std::string window = "爱爱爱爱爱爱爱爱爱爱爱我";  // 12 characters
    const std::vector<std::string> candidates{"爱北京", "天安门", "x", ""};
    const auto expected = model.score_continuations(window, candidates);
    for (const std::string& before : {std::string("天安门"), std::string("北京\n我我"), std::string("x")}) {
        EXPECT_EQ(model.score_continuations(before + window, candidates), expected) << before;
    }
    EXPECT_EQ(model.score_continuations("天安门天安门天安门天安门\n" + window, candidates), expected);

    // Characters of four bytes, and a long line before them that ends in
    // part of one or in loose bytes.
    std::string wide;
    for (int i = 0; i < 11; ++i) wide += "\U0001F600";
    wide += "我";
    const auto wide_expected = model.score_continuations(wide, candidates);
    for (const std::string& before : {std::string(5000, 'x') + "\xF0\x9F\x98", std::string("\x80\x80\x80\x80\x80"),
                                      std::string(3000, 'y') + "\xF0", std::string(1000, '\x80')}) {
        EXPECT_EQ(model.score_continuations(before + wide, candidates), wide_expected) << before.size();
    }
}

TEST_F(ContinuationScores, OneScorePerCandidateInTheirOrder) {
    const std::vector<std::string> candidates{"北京", "", "xyz", "我", "北京"};
    const auto scores = model.score_continuations("我爱", candidates);
    ASSERT_EQ(scores.size(), candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) EXPECT_EQ(scores[i], one("我爱", candidates[i])) << i;
    EXPECT_TRUE(model.score_continuations("我爱", std::vector<std::string>{}).empty());

    // The engine holds the model through the interface, shared.
    std::shared_ptr<const ContinuationScorer> scorer = std::make_shared<const TrigramModel>(std::move(model));
    EXPECT_EQ(scorer->score_continuations("我爱", candidates), scores);
}

TEST(ContinuationScoresWithoutUnknownWord, PassCharactersAtAFixedPenalty) {
    // "a" sorts first: an unknown character must not be scored as it.
    veltrana::testing::ScratchDir dir;
    NgramBuilder b;
    b.add_unigram("a", -0.5, -0.25);
    b.add_unigram("b", -1.0, 0.0);
    b.add_bigram("a", "b", -0.125);
    const TrigramModel model = write_and_map(dir / "x.ngram", b.build());
    ASSERT_FALSE(model.unknown_word().has_value());
    ASSERT_EQ(model.unk_index(), 0u);

    const std::vector<std::string> candidates{"c", "cc", "ab", "cb", ""};
    const auto scores = model.score_continuations("", candidates);
    const double penalty = trigram::unknown_word_penalty;
    ASSERT_EQ(scores.size(), candidates.size());
    EXPECT_DOUBLE_EQ(scores[0], penalty * ln10);
    EXPECT_DOUBLE_EQ(scores[1], 2 * penalty * ln10);
    EXPECT_DOUBLE_EQ(scores[2], (-0.5 - 0.125) * ln10);
    // After a passed character the next word has no context word.
    EXPECT_DOUBLE_EQ(scores[3], (penalty - 1.0) * ln10);
    EXPECT_EQ(scores[4], 0.0);
    // A context of unknown characters gives a base like any other.
    EXPECT_DOUBLE_EQ(model.score_continuations("zz", std::vector<std::string>{"ab"})[0], (-0.5 - 0.125) * ln10);
}

TEST(ContinuationUnits, AreCharactersOrInvalidRuns) {
    Units units("我a\xF0\x90\x80" "b\xFF");
    ASSERT_EQ(units.size(), 5u);
    EXPECT_EQ(units.unit(0), "我");
    EXPECT_EQ(units.unit(2), "\xF0\x90\x80");
    EXPECT_EQ(units.join(1, 3), "a\xF0\x90\x80" "b");
    units.keep_last(3);
    EXPECT_EQ(units.text(), "\xF0\x90\x80" "b\xFF");
    units.truncate(1);
    units.append("北京");
    EXPECT_EQ(units.text(), "\xF0\x90\x80北京");
    EXPECT_EQ(units.size(), 3u);
    units.keep_last(10);
    units.truncate(10);
    EXPECT_EQ(units.size(), 3u);
    EXPECT_TRUE(Units("").empty());
}

TEST(ContinuationBeam, KeepsTheBestAndEqualScoresInTheirOrder) {
    std::vector<SearchState> states;
    for (std::uint32_t i = 0; i < 10; ++i) states.push_back({std::nullopt, i, -1.0});
    states[9].score = -0.5;
    states[4].score = std::numeric_limits<double>::quiet_NaN();
    trigram::keep_best(states);
    ASSERT_EQ(states.size(), 8u);
    std::vector<std::uint32_t> order;
    for (const SearchState& s : states) order.push_back(*s.previous);
    EXPECT_THAT(order, ElementsAre(9, 0, 1, 2, 3, 5, 6, 7));

    EXPECT_TRUE(trigram::scores_higher(-1.0, minus_infinity));
    EXPECT_TRUE(trigram::scores_higher(minus_infinity, std::nan("")));
    EXPECT_FALSE(trigram::scores_higher(std::nan(""), minus_infinity));
    EXPECT_FALSE(trigram::scores_higher(-1.0, -1.0));
}

TEST(ContinuationBeam, SearchMergesEqualHistoriesAndAnswersTheEnd) {
    veltrana::testing::ScratchDir dir;
    const TrigramModel model = write_and_map(dir / "zh.ngram", small_builder().build());
    const Units units("我爱");
    // Two starts of one history: the better one goes on.
    auto reached = trigram::search(model, units, 0, {{std::nullopt, std::nullopt, -3.0}, {std::nullopt, std::nullopt, 0.0}});
    const auto me = *model.find_word("我");
    const auto love = *model.find_word("爱");
    ASSERT_EQ(reached.size(), 1u);
    EXPECT_EQ(reached[0], (SearchState{me, love, -1.0 - 0.75}));
    // From the end the start states come back as they are; beyond it nothing.
    const std::vector<SearchState> starts{{std::nullopt, me, -2.0}, {std::nullopt, love, -1.0}};
    EXPECT_EQ(trigram::search(model, units, 2, starts), starts);
    EXPECT_TRUE(trigram::search(model, units, 3, starts).empty());
    EXPECT_TRUE(trigram::search(model, units, 0, {}).empty());
}

}  // namespace
}  // namespace veltrana::lm
