// The shape-code query: table lookups, the one-letter order and the exact
// count, on small code tables.

#include "veltrana-core/engine/query/code.hpp"

#include "support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace veltrana::core::engine::query::code {
namespace {

// Lines are word, code and weight, split by tabs. A text that does not parse records a failure but
// does not stop the test, which goes on with an empty table instead of reading the value of a
// failed result.
CodeTable table(std::string_view text) {
    auto parsed = CodeTable::parse_text(text);
    EXPECT_TRUE(parsed.ok());
    return parsed.ok() ? std::move(*parsed) : CodeTable{};
}

// Counts by word; no language model.
class Scoring final : public ranking::CodeScoring {
public:
    std::map<std::string, std::uint32_t, std::less<>> uses;
    std::map<std::string, std::uint32_t, std::less<>> code_uses;

    std::uint32_t use_count(std::string_view word) const override { return find(uses, word); }
    // The input code is ignored and code_uses is keyed by the word alone, which is enough because
    // each test ranks under a single code.
    std::uint32_t count_under_input(std::string_view, std::string_view word) const override {
        return find(code_uses, word);
    }
    std::optional<double> context_score(std::string_view) const override { return std::nullopt; }
    // Hands the score back unchanged, so the order in these tests comes from the counts and the
    // table weights alone.
    double adjust(std::string_view, double lp) const override { return lp; }

private:
    // The std::less<> comparator lets find take a string_view without building a std::string. A
    // word that is not listed counts as 0.
    static std::uint32_t find(const std::map<std::string, std::uint32_t, std::less<>>& m, std::string_view w) {
        auto it = m.find(w);
        return it == m.end() ? 0 : it->second;
    }
};

using test::texts;

std::vector<std::string> pairs(const std::vector<CodeMatch>& matches) {
    std::vector<std::string> out;
    for (const auto& m : matches) out.push_back(std::string(m.word) + "/" + std::string(m.code));
    return out;
}

TEST(CodeLookup, SchemeThenUserEachPairOnce) {
    // The shorter code wins over weight: 式 under aa stands behind 戈 under a, although 900 is more
    // than 5. The user's 工/a repeats a scheme pair and is dropped, while 式 appears twice because
    // aa and ab are different pairs.
    CodeTable scheme = table("工\ta\t10\n式\taa\t900\n戈\ta\t5\n");
    CodeTable user = table("用户\ta\t1\n工\ta\t50\n式\tab\t1\n");
    EXPECT_THAT(pairs(detail::lookup_in(&scheme, &user, "a", 500)),
                testing::ElementsAre("工/a", "戈/a", "式/aa", "用户/a", "式/ab"));
    EXPECT_THAT(pairs(detail::lookup_in(&scheme, nullptr, "a", 2)), testing::ElementsAre("工/a", "戈/a"));
    EXPECT_TRUE(detail::lookup_in(&scheme, &user, "", 500).empty());
    EXPECT_TRUE(detail::lookup_in(nullptr, nullptr, "a", 500).empty());
}

TEST(CodeLookup, OnlyTheBestFiveHundredOfATableTakePart) {
    std::string text;
    for (int i = 0; i < 600; ++i) {
        // Each i gets its own three-letter code, as i / 26 reaches only 23: 599 gives bxb with
        // weight 600. With code lengths equal, weight decides, so the best 500 are weights 600
        // down to 101, which are 字599 to 字100.
        std::string code = "b";
        code += static_cast<char>('a' + i / 26 % 26);
        code += static_cast<char>('a' + i % 26);
        text += "字" + std::to_string(i) + "\t" + code + "\t" + std::to_string(i + 1) + "\n";
    }
    CodeTable scheme = table(text);
    auto matches = detail::lookup_in(&scheme, nullptr, "b", match_limit);
    ASSERT_EQ(matches.size(), 500u);
    EXPECT_EQ(matches.front().word, "字599");
    EXPECT_EQ(matches.back().word, "字100");
}

TEST(CodeRank, OneLetterCodeKeepsItsOwnWordsInTableOrder) {
    CodeTable scheme = table("工\ta\t10\n式\taa\t900\n戈\ta\t5\n");
    CodeTable user = table("用户\ta\t1\n");
    Scoring scoring;
    // Chosen often under a, and frequent: still behind the table order.
    scoring.code_uses["戈"] = 9;
    scoring.uses["用户"] = 20;
    // 915 is the sum of the scheme's weights, 10 + 900 + 5. 用户 under a counts as exact like the
    // scheme's two words, which makes three; 式 needs a second letter and comes last.
    auto ranked = detail::rank(detail::lookup_in(&scheme, &user, "a", match_limit), "a", scoring, std::log(915.0));
    EXPECT_THAT(texts(ranked.candidates), testing::ElementsAre("工", "戈", "用户", "式"));
    EXPECT_EQ(ranked.exact_count, 3u);
    for (const auto& c : ranked.candidates) EXPECT_EQ(c.kind, CandidateKind::Code);
}

TEST(CodeRank, LongerCodeExactFirstThenMostChosenUnderTheCode) {
    CodeTable scheme = table("经\txc\t1\n红\txca\t9000\n给\txc\t500\n纪\txc\t20\n");
    Scoring scoring;
    // Two choices under xc lift 纪 with weight 20 above 给 with 500. 红 has the largest weight and 20
    // uses, yet its code xca is longer than the input, so it stays behind each exact match.
    scoring.code_uses["纪"] = 2;
    scoring.uses["红"] = 20;
    auto ranked = detail::rank(detail::lookup_in(&scheme, nullptr, "xc", match_limit), "xc", scoring, std::log(9521.0));
    EXPECT_THAT(texts(ranked.candidates), testing::ElementsAre("纪", "给", "经", "红"));
    EXPECT_EQ(ranked.exact_count, 3u);
}

TEST(CodeRank, OneWordUnderTwoCodesIsKeptOnceWhereItRanksBest) {
    CodeTable scheme = table("工\ta\t10\n工\taaa\t900\n式\taa\t5\n");
    Scoring scoring;
    // 工 matches through both a and aaa. The exact entry is the one kept, so 工 leads and is counted
    // once as exact.
    auto ranked = detail::rank(detail::lookup_in(&scheme, nullptr, "a", match_limit), "a", scoring, 0.0);
    EXPECT_THAT(texts(ranked.candidates), testing::ElementsAre("工", "式"));
    EXPECT_EQ(ranked.exact_count, 1u);
    auto none = detail::rank({}, "zz", scoring, 0.0);
    EXPECT_TRUE(none.candidates.empty());
    EXPECT_EQ(none.exact_count, 0u);
}

}  // namespace
}  // namespace veltrana::core::engine::query::code
