/*
 * Checks the path from rule text to derived codes. parse turns letter pairs into positions,
 * rule_list sorts the rules by word length, and derive_codes picks one rule for a word and joins
 * the letters it names from the characters' codes in an AuxCodeTable. A character may have several
 * codes, so one word can yield several results, and their order and number are checked too.
 */
#include "veltrana-dictionary/word_rules.hpp"

#include "veltrana-dictionary/aux_code_table.hpp"

#include "support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrana::dictionary::word_rules {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The arguments go in pairs: first which character of the word, then which letter of its code,
// each as a direction and a zero-based index.
RulePosition at(bool char_from_end, std::size_t ci, bool letter_from_end, std::size_t li) {
    return {char_from_end, ci, letter_from_end, li};
}

// The capital picks the character and the small letter the code letter. A to T count from the
// start, 0 to 19, and U to Z from the end, where Z is 0 and U is 5. Outer white space is trimmed,
// the wide space U+3000 included, but "A a" is refused.
TEST(WordRulesParse, ReadsPairs) {
    auto rule = parse("AaBaCaZa");
    ASSERT_TRUE(rule);
    EXPECT_THAT(*rule, ElementsAre(at(false, 0, false, 0), at(false, 1, false, 0), at(false, 2, false, 0),
                                   at(true, 0, false, 0)));
    EXPECT_THAT(*parse("Zz"), ElementsAre(at(true, 0, true, 0)));
    EXPECT_THAT(*parse("Ub"), ElementsAre(at(true, 5, false, 1)));
    EXPECT_THAT(*parse("Tt"), ElementsAre(at(false, 19, false, 19)));
    EXPECT_THAT(*parse("Uu"), ElementsAre(at(true, 5, true, 5)));
    EXPECT_EQ(parse(" \tAaBa\u3000"), parse("AaBa"));
    for (std::string bad : {"AaB", "", "   ", "aA", "A1", "AaBaC", "Aa\xE7\x94\xB2", "A a", "[a"}) {
        EXPECT_EQ(parse(bad), std::nullopt) << bad;
    }
}

TEST(WordRulesList, SortsKeepsTheFirstOfALengthAndRefusesBadRules) {
    std::vector<RuleText> texts = {{4, "AaBaCaZa"}, {2, "AaBa"}, {3, "AaBaCa"}, {2, "AbBb"}};
    auto list = rule_list(texts);
    ASSERT_TRUE(list.ok());
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[0].length, 2u);
    EXPECT_EQ((*list)[0].positions, *parse("AaBa"));
    EXPECT_EQ((*list)[2].length, 4u);

    // A single pair is valid rule text, as Zz shows above, so it is the word length 1 that is
    // refused. One bad rule fails the whole list.
    std::vector<RuleText> too_short = {{2, "AaBa"}, {1, "Aa"}};
    EXPECT_EQ(rule_list(too_short).error().fmt(), "invalid word rule: 1 = Aa");
    std::vector<RuleText> bad = {{3, "AaB"}};
    EXPECT_EQ(rule_list(bad).error().fmt(), "invalid word rule: 3 = AaB");
}

class Derive : public ::testing::Test {
protected:
    static aux_code_table::AuxCodeTable table(std::string_view text) {
        return testing::expect_ok(aux_code_table::AuxCodeTable::parse_text(text));
    }
    // Takes the list out without checking for an error, so only valid rules may be passed.
    static std::vector<WordRule> rules(std::vector<RuleText> texts) { return *rule_list(texts); }
};

TEST_F(Derive, ChoosesTheRuleByLength) {
    auto t = table("一\tab\n二\tcd\n三\tef\n四\tgh\n五\tij\n");
    auto r = rules({{2, "AaBa"}, {3, "AaBaCa"}, {4, "AaBaCaZa"}});
    // No rule has length 5, so the longest shorter one, 4, applies: the first letters of
    // characters one, two, three and last give a, c, e, i.
    EXPECT_THAT(derive_codes(r, "一二三四五", t), ElementsAre("acei"));
    EXPECT_THAT(derive_codes(r, "一二三", t), ElementsAre("ace"));
    EXPECT_THAT(derive_codes(r, "一二", t), ElementsAre("ac"));
    EXPECT_THAT(derive_codes(r, "一", t), IsEmpty());
    EXPECT_THAT(derive_codes(rules({{3, "AaBaCa"}}), "一二", t), IsEmpty());
    EXPECT_THAT(derive_codes({}, "一二", t), IsEmpty());
}

TEST_F(Derive, CombinesCodesInWalkOrder) {
    auto t = table("甲\tab\n甲\tcd\n乙\tef\n");
    EXPECT_THAT(derive_codes(rules({{2, "AaBa"}}), "甲乙", t), ElementsAre("ae", "ce"));
    EXPECT_THAT(derive_codes(rules({{2, "AzBz"}}), "甲乙", t), ElementsAre("bf", "df"));
    // Z is the last character and Y the one before it, so e from 乙 comes first, followed by a or c
    // from 甲.
    EXPECT_THAT(derive_codes(rules({{2, "ZaYa"}}), "甲乙", t), ElementsAre("ea", "ec"));
    // A character without codes empties the walk, read by the rule or not.
    EXPECT_THAT(derive_codes(rules({{2, "AaBa"}}), "甲丙", t), IsEmpty());
    EXPECT_THAT(derive_codes(rules({{2, "AaAb"}}), "甲乙丙", t), IsEmpty());
}

TEST_F(Derive, SkipsCombinationsOutsideACodeOrTheWord) {
    auto t = table("甲\ta\n甲\tbc\n乙\tde\n");
    // The code a has no second letter, so only that combination is dropped; bc and de still give
    // ce.
    EXPECT_THAT(derive_codes(rules({{2, "AbBb"}}), "甲乙", t), ElementsAre("ce"));
    auto short_only = table("甲\ta\n乙\td\n");
    EXPECT_THAT(derive_codes(rules({{2, "AbBb"}}), "甲乙", short_only), IsEmpty());
    // The third character of a two-character word does not exist.
    EXPECT_THAT(derive_codes(rules({{2, "AaCa"}}), "甲乙", t), IsEmpty());
}

TEST_F(Derive, StopsAtSixteenDistinctCodes) {
    std::string text;
    for (char c = 'a'; c <= 'z'; ++c) {
        text += std::string("甲\t") + c + "\n";
        text += std::string("乙\t") + c + "\n";
    }
    auto t = table(text);
    auto codes = derive_codes(rules({{2, "AaBa"}}), "甲乙", t);
    // Sixteen codes per character enter: a..p each; the walk turns the last
    // character fastest.
    ASSERT_EQ(codes.size(), 16u);
    EXPECT_EQ(codes.front(), "aa");
    EXPECT_EQ(codes[15], "ap");
    // A character read twice uses the same code both times, so this gives aa and bb but never ab.
    auto second = derive_codes(rules({{2, "BaBa"}}), "甲乙", t);
    EXPECT_THAT(second, ElementsAre("aa", "bb", "cc", "dd", "ee", "ff", "gg", "hh", "ii", "jj", "kk", "ll", "mm", "nn",
                                    "oo", "pp"));
}

TEST_F(Derive, LongWordsCostOnlyTheCharactersTheRuleReads) {
    // Forty characters with sixteen codes each would be 16^40 combinations
    // if every character took part; the rule reads two of them.
    std::string text;
    std::string word;
    for (int i = 0; i < 40; ++i) {
        // Each character is three UTF-8 bytes; the last runs from 0x80 to 0xA7, within the range
        // of continuation bytes.
        std::string ch = "\xE4\xB8" + std::string(1, static_cast<char>(0x80 + i));
        word += ch;
        for (char c = 'a'; c < 'a' + 16; ++c) text += ch + "\t" + c + "z\n";
    }
    auto t = table(text);
    // Every code ends in z, so Ab is always z, while Za runs through a to p on the last character.
    // The 256 combinations hold just 16 distinct codes.
    auto codes = derive_codes(rules({{2, "AbZa"}}), word, t);
    EXPECT_THAT(codes, ElementsAre("za", "zb", "zc", "zd", "ze", "zf", "zg", "zh", "zi", "zj", "zk", "zl", "zm", "zn",
                                   "zo", "zp"));
    // A rule that reads many characters whose combinations keep repeating one
    // code stops at the step cap instead of walking 16^20 combinations.
    std::string many;
    // Makes the pairs Ab to Tb, which read the second letter of the first twenty characters, each
    // time z.
    for (char c = 'A'; c <= 'T'; ++c) many += std::string(1, c) + "b";
    EXPECT_THAT(derive_codes(rules({{2, many}}), word, t), ElementsAre(std::string(20, 'z')));
}

}  // namespace
}  // namespace veltrana::dictionary::word_rules
