/*
 * Checks a table of typed codes and their words: reading rows from text, ranking lookups, finding
 * a character's code, and changing the table by insert and merge. Nearly all tables start in
 * parse_ok, and the words helper reduces a lookup to its words so that their ranking can be
 * compared. Two numbers tie the parts together: the order given to an entry when it is read or
 * inserted, which ranks exact one-letter codes, and the frequency, which ranks the rest.
 */
#include "veltrana-dictionary/code_table.hpp"

#include "support.hpp"

#include "veltrana-base/log/capture.hpp"
#include "veltrana-base/log/log.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace veltrana::dictionary::code_table {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

CodeTable parse_ok(std::string_view text) { return testing::expect_ok(CodeTable::parse_text(text)); }

std::vector<std::string> words(const CodeMatches& matches) {
    std::vector<std::string> out;
    for (const auto& m : matches) out.emplace_back(m.word);
    return out;
}

TEST(CodeTableParse, ReadsRows) {
    // The capture has to exist before the parse, because the warning is logged while rows are
    // read.
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    CodeTable table = parse_ok("\xEF\xBB\xBF# wubi\n工\ta\n\n式\tA\t+7\r\n字\ta1\t3\n大\tdd\t 2 \n");
    ASSERT_EQ(table.size(), 3u);
    // Order is the zero-based line number, with comments, blank lines and skipped rows counted: 式
    // is on the fourth line and gets 3. Entries sort by code, then by falling frequency, so 式 with
    // 7 precedes 工, whose missing frequency counts as 1.
    EXPECT_EQ(table.entries()[0], (CodeEntry{"a", "式", 3, 7}));
    EXPECT_EQ(table.entries()[1], (CodeEntry{"a", "工", 1, 1}));
    EXPECT_EQ(table.entries()[2], (CodeEntry{"dd", "大", 5, 2}));
    // 7 + 1 + 2; the 3 of the skipped row "a1" is left out.
    EXPECT_EQ(table.total_frequency(), 10u);
    EXPECT_EQ(table.next_order(), 6u);
    EXPECT_THAT(capture.text(), HasSubstr("WARN veltrana_dictionary::code_table: code table rows with non-letter codes "
                                          "skipped untypable=1"));
}

TEST(CodeTableParse, RefusesBadRows) {
    // A bad frequency refuses the whole text, unlike a non-letter code, which skips its row.
    // 4294967296 is 2^32, one more than 32 bits hold, and text in a column after an empty
    // frequency is refused too.
    testing::expect_refusals(CodeTable::parse_text,
                             {
                                 {"# c\n\n工", "line 3: missing code"},
                                 {"工\ta\t-3", "line 1: frequency is not a non-negative integer"},
                                 {"#\n工\ta\t4294967296", "line 2: frequency is not a non-negative integer"},
                                 {"工\ta\t\tx", "line 1: frequency is not a non-negative integer"},
                                 // The frequency is read before the code is looked at.
                                 {"工\ta1\tx", "line 1: frequency is not a non-negative integer"},
                             });
}

TEST(CodeTableParse, EmptyTextGivesEmptyTable) {
    CodeTable table = parse_ok("");
    EXPECT_EQ(table.full_code_len(), 0u);
    EXPECT_EQ(table.next_order(), 0u);
    EXPECT_TRUE(table.lookup("a", 5).empty());
}

TEST(CodeTableParse, SameRowTwiceLeavesOne) {
    EXPECT_EQ(parse_ok("工\ta\t5\n工\ta\t5\n").size(), 1u);
}

TEST(CodeTableParse, FullCodeLengthIsTheMostCommon) {
    std::string text;
    for (int i = 0; i < 600; ++i) text += "w" + std::to_string(i) + "\tabcd\n";
    for (int i = 0; i < 25; ++i) text += "x\t" + std::string(1, static_cast<char>('a' + i)) + "\n";
    EXPECT_EQ(parse_ok(text).full_code_len(), 4u);
    // Two codes of three letters against two of four: a tie goes to the longer length.
    EXPECT_EQ(parse_ok("a\tabc\nb\tabcd\nc\tabd\nd\tabce\n").full_code_len(), 4u);
}

TEST(CodeTableLookup, RanksAsTheEngineExpects) {
    struct Case {
        const char* name;
        std::string text;
        std::string typed;
        std::vector<std::string> expected;
    };
    // In the fourth case 丁 leads with 8. The others tie at 3, so code ab comes before ac, and
    // within ab 丙 comes before 甲 by its bytes.
    const Case cases[] = {
        {"one-letter exact codes by order", "工\ta\t5\n式\ta\t9\n", "a", {"工", "式"}},
        {"longer exact codes by frequency", "工\tab\t5\n式\tab\t9\n", "ab", {"式", "工"}},
        {"exact before longer", "式\taa\t9\n工\ta\t5\n", "a", {"工", "式"}},
        {"then frequency, code, word", "乙\tac\t3\n甲\tab\t3\n丙\tab\t3\n丁\tad\t8\n", "a", {"丁", "丙", "甲", "乙"}},
        {"only codes that extend the typed ones", "甲\tab\n乙\tb\n丙\taa\n", "ab", {"甲"}},
        {"nothing typed", "甲\ta\n", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(words(parse_ok(c.text).lookup(c.typed, 10)), c.expected);
    }
}

TEST(CodeTableLookup, FillsTheMatchRecord) {
    CodeTable table = parse_ok("工\ta\t5\n式\taa\t9\n");
    auto found = table.lookup("a", 10);
    ASSERT_EQ(found.size(), 2u);
    // The last field tells whether the code equals what was typed: true for "a", false for "aa".
    EXPECT_EQ(found[0], (CodeMatch{0, "工", "a", 5, 0, 0, true}));
    EXPECT_EQ(found[1], (CodeMatch{0, "式", "aa", 9, 0, 0, false}));
    EXPECT_TRUE(table.lookup("a", 0).empty());
    EXPECT_FALSE(found.on_heap());
}

TEST(CodeTableLookup, KeepsTheBestOfALongRun) {
    std::string text;
    // The frequency is the loop index, so no two entries tie and the ranking has one right answer,
    // while the last letter spreads the words over 26 codes.
    for (int i = 0; i < 300; ++i) text += "w" + std::to_string(i) + "\tab" + std::string(1, 'a' + i % 26) + "\t" + std::to_string(i) + "\n";
    CodeTable table = parse_ok(text);
    auto top = table.lookup("ab", 3);
    EXPECT_THAT(words(top), ElementsAre("w299", "w298", "w297"));
    auto all = table.lookup("ab", 500);
    ASSERT_EQ(all.size(), 300u);
    for (std::size_t i = 1; i < all.size(); ++i) EXPECT_GT(all[i - 1].frequency, all[i].frequency);
    // Small and large limits take different selections; both give a prefix
    // of the full ranking.
    for (std::size_t limit : {1, 31, 32, 33, 100, 299}) {
        auto some = table.lookup("ab", limit);
        ASSERT_EQ(some.size(), limit);
        EXPECT_TRUE(std::equal(some.begin(), some.end(), all.begin())) << limit;
    }
}

TEST(CodeTableCharCode, TakesTheLongestFirstCode) {
    // 工 has codes of two lengths and takes the longer. The codes of 式 are equally long, so the
    // first one wins despite its lower frequency. 作 occurs just inside a word and has no code.
    CodeTable table = parse_ok("工\tg\n工\tghgh\n式\taabb\t1\n式\taabc\t9\n工作\tghgh\n");
    EXPECT_EQ(table.char_code(U'工'), "ghgh");
    EXPECT_EQ(table.char_code(U'式'), "aabb");
    EXPECT_EQ(table.char_code(U'作'), std::nullopt);
}

TEST(CodeTableInsert, AddsWordsInPlace) {
    CodeTable table = parse_ok("工\tabc\t5\n");
    // One character is too short and eleven are too many, while ten are accepted below. Upper case
    // is refused here, though parsing lowers it.
    EXPECT_FALSE(table.insert("工", "ab", 100));
    EXPECT_FALSE(table.insert("一二三四五六七八九十一", "ab", 100));
    EXPECT_FALSE(table.insert("工作", "Ab", 100));
    EXPECT_FALSE(table.insert("工作", "", 100));
    EXPECT_TRUE(table.insert("工作", "ab", 100));
    // The pair already exists, so the call changes nothing: the frequency stays 100, as the total
    // 5 + 100 + 100 + 200 shows.
    EXPECT_FALSE(table.insert("工作", "ab", 7));
    EXPECT_TRUE(table.insert("一二三四五六七八九十", "ab", 100));
    EXPECT_TRUE(table.insert("大家", "ab", 200));
    EXPECT_THAT(words(table.lookup("ab", 10)), ElementsAre("大家", "一二三四五六七八九十", "工作", "工"));
    // Refused inserts use up no order: the parsed row has 0 and the three added words 1 to 3.
    EXPECT_EQ(table.next_order(), 4u);
    EXPECT_EQ(table.total_frequency(), 405u);
    EXPECT_EQ(table.entries()[0].order, 3u);
}

TEST(CodeTableMerge, AppendsAfterTheFirstTable) {
    CodeTable first = parse_ok("工\ta\t1\n大\tdddd\n");
    CodeTable second = parse_ok("式\ta\t9\n在\td\n土\tf\n");
    first.merge(std::move(second));
    // The first table's full length stays 4, although one-letter codes are the majority after the
    // merge. An empty table takes the length of the one merged into it, as shown below.
    EXPECT_EQ(first.full_code_len(), 4u);
    // The second table's orders are moved up by the first one's two lines. 式 therefore gets 2 and
    // ranks behind 工 for "a", in spite of its frequency 9.
    EXPECT_EQ(first.next_order(), 5u);
    EXPECT_EQ(first.total_frequency(), 13u);
    EXPECT_THAT(words(first.lookup("a", 10)), ElementsAre("工", "式"));
    EXPECT_EQ(first.char_code(U'在'), "d");

    CodeTable empty;
    empty.merge(parse_ok("在\td\n土\tf\n大\tdddd\n"));
    EXPECT_EQ(empty.full_code_len(), 1u);
    EXPECT_EQ(empty.size(), 3u);
}

TEST(CodeTableMerge, DropsRepeatedPairs) {
    CodeTable first = parse_ok("工\ta\t5\n");
    first.merge(parse_ok("工\ta\t5\n"));
    EXPECT_EQ(first.size(), 1u);
}

}  // namespace
}  // namespace veltrana::dictionary::code_table
