// The order of shape-code matches, with the engine's counts and language
// model replaced by tables.

#include "veltrana-core/ranking/code.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace veltrana::core::ranking {
namespace {

class FakeScoring final : public CodeScoring {
public:
    std::map<std::string, std::uint32_t, std::less<>> code_uses;
    std::map<std::string, double, std::less<>> model;
    std::string boosted;

    std::uint32_t use_count(std::string_view) const override { return 0; }
    std::uint32_t count_under_input(std::string_view, std::string_view word) const override {
        auto it = code_uses.find(word);
        return it == code_uses.end() ? 0 : it->second;
    }
    std::optional<double> context_score(std::string_view word) const override {
        auto it = model.find(word);
        if (it == model.end()) return std::nullopt;
        return it->second;
    }
    double adjust(std::string_view word, double lp) const override { return word == boosted ? lp + 2.0 : lp; }
};

CodeMatchRecord record(std::string_view word, std::string_view code, std::uint32_t frequency, bool exact,
                       std::uint32_t uses = 0) {
    CodeMatchRecord r;
    r.match.word = word;
    r.match.code = code;
    r.match.frequency = frequency;
    r.match.exact = exact;
    r.covered = 2;
    r.use_count = uses;
    return r;
}

std::vector<std::string> words(const std::vector<CodeMatchRecord>& ranked) {
    std::vector<std::string> out;
    for (const auto& r : ranked) out.emplace_back(r.match.word);
    return out;
}

TEST(RankCodeMatches, ExactFirstThenChoicesThenScoreThenLengthThenText) {
    FakeScoring scoring;
    scoring.code_uses["乙"] = 2;
    std::vector<CodeMatchRecord> matches = {
        record("长词", "ab", 100, false),  // longer code: after every exact one
        record("甲", "ab", 10, true),
        record("乙", "ab", 1, true),       // chosen twice under this code
        record("丙", "ab", 10, true),      // same score as 甲, sorts by text
        record("丁丁", "ab", 10, true),    // same score, more characters
    };
    auto ranked = rank_code_matches(matches, 500, "ab", scoring, std::log(1000.0));
    EXPECT_THAT(words(ranked), testing::ElementsAre("乙", "丙", "甲", "丁丁", "长词"));
}

TEST(RankCodeMatches, ScoreUsesModelUsesAndAdjustment) {
    FakeScoring scoring;
    // 甲 unknown to the model: ln(10 + 1) − ln 1000 − 4 ≈ −8.51; 乙 known at −9.
    scoring.model["乙"] = -9.0;
    std::vector<CodeMatchRecord> matches = {record("乙", "a", 10, true), record("甲", "a", 10, true)};
    EXPECT_THAT(words(rank_code_matches(matches, 500, "a", scoring, std::log(1000.0))),
                testing::ElementsAre("甲", "乙"));
    // Three uses of 乙 add 0.5 × ln 4 ≈ 0.69: −8.31 beats −8.51.
    matches[0].use_count = 3;
    EXPECT_THAT(words(rank_code_matches(matches, 500, "a", scoring, std::log(1000.0))),
                testing::ElementsAre("乙", "甲"));
    // Uses count only up to 20: 1000 uses of 甲 weigh as 20 uses of 乙, and
    // the better base decides.
    matches[1].use_count = 1000;
    matches[0].use_count = 20;
    EXPECT_THAT(words(rank_code_matches(matches, 500, "a", scoring, std::log(1000.0))),
                testing::ElementsAre("甲", "乙"));
    // The user's n-gram adjustment replaces the base.
    scoring.boosted = "乙";
    EXPECT_THAT(words(rank_code_matches(matches, 500, "a", scoring, std::log(1000.0))),
                testing::ElementsAre("乙", "甲"));
}

TEST(RankCodeMatches, EachWordOnceAndTheLimit) {
    FakeScoring scoring;
    std::vector<CodeMatchRecord> matches = {record("甲", "abc", 5, false), record("乙", "ab", 1, true),
                                            record("甲", "ab", 5, true), record("丙", "abd", 1, false)};
    EXPECT_THAT(words(rank_code_matches(matches, 500, "ab", scoring, 0.0)), testing::ElementsAre("甲", "乙", "丙"));
    EXPECT_THAT(words(rank_code_matches(matches, 2, "ab", scoring, 0.0)), testing::ElementsAre("甲", "乙"));
    EXPECT_TRUE(rank_code_matches(matches, 0, "ab", scoring, 0.0).empty());
}

TEST(RankCodeMatches, CandidatesAreBareCodeCandidates) {
    std::vector<CodeMatchRecord> matches = {record("工", "a", 1, true)};
    auto candidates = code_candidates(matches);
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].text, "工");
    EXPECT_EQ(candidates[0].kind, CandidateKind::Code);
    EXPECT_TRUE(candidates[0].syllables.empty());
    EXPECT_FALSE(candidates[0].reading.has_value());
    EXPECT_FALSE(candidates[0].aux_code.has_value());
}

}  // namespace
}  // namespace veltrana::core::ranking
