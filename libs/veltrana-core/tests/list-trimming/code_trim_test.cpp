// The pre-selection of a long code-table list decides only which matches
// are ranked; the survivors keep their list order, so ties in the ranking
// go to the earlier match just as they do for short lists.

#include "veltrana-core/ranking/code.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace veltrana::core::ranking {
namespace {

// Every word has a model score, so the frequency does not enter the score.
class ModelScoring final : public CodeScoring {
public:
    std::map<std::string, double, std::less<>> model;

    std::uint32_t use_count(std::string_view) const override { return 0; }
    std::uint32_t count_under_input(std::string_view, std::string_view) const override { return 0; }
    std::optional<double> context_score(std::string_view word) const override {
        auto it = model.find(word);
        if (it == model.end()) return std::nullopt;
        return it->second;
    }
    double adjust(std::string_view, double lp) const override { return lp; }
};

CodeMatchRecord match(std::string_view word, std::string_view code, std::uint32_t frequency) {
    CodeMatchRecord r;
    r.match.word = word;
    r.match.code = code;
    r.match.frequency = frequency;
    r.covered = 2;
    return r;
}

TEST(CodeTrim, TiesAfterThePreSelectionGoToTheEarlierMatch) {
    ModelScoring scoring;
    scoring.model["甲"] = -5.0;
    std::deque<std::string> fillers;
    // 甲 under two codes ranks equal either way; the later one is the more
    // frequent and so leads the pre-selection.
    std::vector<CodeMatchRecord> short_list{match("甲", "abc", 1000), match("甲", "abd", 1001)};
    std::vector<CodeMatchRecord> long_list = short_list;
    for (int i = 0; i < 7; ++i) {
        fillers.push_back("f" + std::to_string(i));
        scoring.model[fillers.back()] = -10.0;
        long_list.push_back(match(fillers.back(), "abe", 1 + static_cast<std::uint32_t>(i)));
    }
    for (const auto* list : {&short_list, &long_list}) {
        SCOPED_TRACE(list->size());
        const auto ranked = rank_code_matches(*list, 2, "ab", scoring, 0.0);
        ASSERT_FALSE(ranked.empty());
        EXPECT_EQ(ranked.front().match.word, "甲");
        EXPECT_EQ(ranked.front().match.code, "abc");
    }
}

}  // namespace
}  // namespace veltrana::core::ranking
