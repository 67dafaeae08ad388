/*
 * Checks how far typed letters may stray from a word's pinyin before the word is dropped. The
 * distance is the fewest edits over the ways to split the letters among the syllables, the limit
 * grows with the number of letters, and the match joins both with the word's text. Apostrophes
 * count neither as letters nor as edits.
 */
#include "veltrana-core/parser/word_match.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using namespace veltrana::core::prediction;
using List = std::vector<std::string>;

TEST(TypingDistance, BestSplitOfTheTypedLetters) {
    EXPECT_EQ(fuzzy::typing_distance("nihao", {"ni", "hao"}), 0);
    EXPECT_EQ(fuzzy::typing_distance("ni'hao", {"ni", "hao"}), 0);
    EXPECT_EQ(fuzzy::typing_distance("nihso", {"ni", "hao"}), 1);
    EXPECT_EQ(fuzzy::typing_distance("nhao", {"ni", "hao"}), 1);
    EXPECT_EQ(fuzzy::typing_distance("zhongguoren", {"zhong", "guo"}), 3);
    // Three syllables cannot share two letters, so the result is the largest value and not a
    // number of edits.
    EXPECT_EQ(fuzzy::typing_distance("ab", {"a", "b", "c"}), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(fuzzy::typing_distance("", {}), 0);
}

TEST(WordMatch, LimitGrowsWithTheTypedLength) {
    EXPECT_EQ(word_match_limit("abc"), 0u);
    EXPECT_EQ(word_match_limit("a'b'c"), 0u);
    EXPECT_EQ(word_match_limit("abcd"), 1u);
    EXPECT_EQ(word_match_limit("abcdefghi"), 1u);
    EXPECT_EQ(word_match_limit("abcdefghij"), 2u);
}

struct MatchCase {
    std::string typed;
    std::size_t limit;
    std::string text;
    List syllables;
    bool kept;
};

TEST(WordMatch, KeepsOnlyWordsThatFitTheLetters) {
    // 你好吗 fails because three characters face two syllables. "ni" passes at limit 5 split as n and
    // i, with 1 edit to ni plus 3 to hao; "n" has no such split.
    const MatchCase cases[] = {
        {"nihao", 0, "你好", {"ni", "hao"}, true},
        {"nihso", 1, "你好", {"ni", "hao"}, true},
        {"nihso", 0, "你好", {"ni", "hao"}, false},
        {"nihao", 1, "你好吗", {"ni", "hao"}, false},
        {"nihao", 1, "你好", {}, false},
        {"nihao", 1, "你好", {"ni", "hoa"}, false},
        {"nihao", 1, "你好", {"ni", "h"}, false},
        {"ni", 5, "你好", {"ni", "hao"}, true},
        {"n", 5, "你好", {"ni", "hao"}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(word_matches_pinyin(c.typed, c.limit, c.text, c.syllables), c.kept) << c.typed << " " << c.text;
    }
}

}  // namespace
