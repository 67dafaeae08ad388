/*
 * Checks a table that gives words their codes: how it is read from tab-separated text, what it
 * answers, and how rules supply codes for words it does not list. A test loads text through
 * parse_ok, attaches rules with with_word_rules where it needs them, then asks codes for the whole
 * list or code_with_prefix for one answer. The helpers all and prefixed copy those answers into
 * owned strings for comparison.
 */
#include "veltrana-dictionary/aux_code_table.hpp"

#include "support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrana::dictionary::aux_code_table {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

AuxCodeTable parse_ok(std::string_view text) { return testing::expect_ok(AuxCodeTable::load(text)); }

std::vector<std::string> all(const AuxCodeList& codes) { return {codes.begin(), codes.end()}; }

std::optional<std::string> prefixed(const AuxCodeSource& source, std::string_view word, std::string_view typed) {
    auto code = source.code_with_prefix(word, typed);
    // The text is copied because code is a local that may own its characters, as derived codes do;
    // a view of it could dangle after the return.
    if (!code) return std::nullopt;
    return std::string(code->text());
}

TEST(AuxCodeTable, AnswersTheCodesOfAWord) {
    // Rows come unsorted and "ab" stands twice for 字. Loading sorts the codes and drops the
    // repeat, so four rows leave three entries for two words, and the empty prefix answers "ab".
    AuxCodeTable table = parse_ok("字\tac\n字\tab\n字\tab\n中\tzh\n");
    const AuxCodeSource& source = table;
    EXPECT_EQ(prefixed(source, "字", "a"), "ab");
    EXPECT_EQ(prefixed(source, "字", "ac"), "ac");
    EXPECT_EQ(prefixed(source, "字", "b"), std::nullopt);
    EXPECT_EQ(prefixed(source, "字", ""), "ab");
    EXPECT_EQ(prefixed(source, "字", "abc"), std::nullopt);
    EXPECT_EQ(prefixed(source, "无", ""), std::nullopt);
    EXPECT_THAT(all(source.codes("字")), ElementsAre("ab", "ac"));
    EXPECT_FALSE(source.codes("字").derived());
    EXPECT_THAT(all(source.codes("无")), IsEmpty());
    EXPECT_EQ(table.len(), 3u);
    EXPECT_EQ(table.word_count(), 2u);
    EXPECT_EQ(table.entries_of("中").size(), 1u);
    EXPECT_FALSE(source.code_with_prefix("字", "")->is_owned());
}

TEST(AuxCodeTable, ReadsThePlainTextForm) {
    // One row covers the byte order mark, CRLF ends, a comment, a blank line, spaces around both
    // fields and an ignored third column.
    AuxCodeTable table = parse_ok("\xEF\xBB\xBF# shape codes\r\n\r\n 字 \t ab \textra\r\n");
    EXPECT_THAT(all(table.codes("字")), ElementsAre("ab"));
    EXPECT_EQ(parse_ok("# only comments\n\n").len(), 0u);
    EXPECT_EQ(parse_ok("").codes("字").size(), 0u);
}

TEST(AuxCodeTable, RefusesBadRows) {
    testing::expect_refusals(AuxCodeTable::load, {
                                                     {"#\n\n字", "line 3: missing code"},
                                                     {"字\t", "line 1: missing code"},
                                                     {"----", "line 1: missing code"},
                                                     {"字\tAb", "invalid code: \"Ab\""},
                                                     {"字\tabcdefghi", "invalid code: \"abcdefghi\""},
                                                     {"字\tab1", "invalid code: \"ab1\""},
                                                     {"---\nname: x\n...\n字\t1\n", "no usable code entries in this file"},
                                                     {"---\n", "no usable code entries in this file"},
                                                 });
}

TEST(AuxCodeTable, ReadsHeadedSupplements) {
    for (std::string text : {"---\nname: x\n...\n字\tab CD\n", "\xEF\xBB\xBFname: x\n...\n字\tab CD\n",
                             "# c\n\nname: x\n...\n字\tab CD\n"}) {
        // A header is recognised from "---" or from a name line, even behind a byte order mark or
        // comments. In this form "ab CD" is split at the space and lowered to two codes.
        AuxCodeTable table = parse_ok(text);
        EXPECT_THAT(all(table.codes("字")), ElementsAre("ab", "cd")) << text;
    }
}

TEST(AuxCodeTable, BuildRefusesOversizeWordsAndBadCodes) {
    std::string big(65536, 'a');
    AuxCodePair rows[] = {{big, "ab"}};
    auto table = AuxCodeTable::build(rows);
    ASSERT_FALSE(table.ok());
    EXPECT_EQ(table.error().fmt(), "corrupt dictionary file: word too long for a code table");
    // The good first row does not help: one bad code fails the whole build.
    AuxCodePair bad[] = {{"a", "ab"}, {"b", ""}};
    EXPECT_EQ(AuxCodeTable::build(bad).error().fmt(), "invalid code: \"\"");
}

TEST(AuxCodeTable, LogsTheBuild) {
    testing::DebugEvents events;
    parse_ok("字\tab\n字\tac\n中\tzh\n");
    EXPECT_THAT(events.text(), HasSubstr("veltrana_dictionary::aux_code_table::table: 码表已建立 entries=3 words=2"));
}

class WithRules : public ::testing::Test {
protected:
    static AuxCodeTable table_with(std::string_view text, std::vector<word_rules::RuleText> rules) {
        auto list = word_rules::rule_list(rules);
        // EXPECT, since ASSERT macros need a function returning void.
        EXPECT_TRUE(list.ok());
        return parse_ok(text).with_word_rules(std::move(*list));
    }
};

TEST_F(WithRules, DerivesCodesOfUnlistedWords) {
    // The rule serves two-character words: first letter of the first character's code, then first
    // letter of the second's. 甲 has ab and cd, 乙 has ef, which gives ae and ce.
    AuxCodeTable table = table_with("甲\tab\n甲\tcd\n乙\tef\n甲乙丙\tzz\n", {{2, "AaBa"}});
    EXPECT_THAT(all(table.codes("甲乙")), ElementsAre("ae", "ce"));
    EXPECT_TRUE(table.codes("甲乙").derived());
    EXPECT_EQ(prefixed(table, "甲乙", "c"), "ce");
    // A derived code is put together for the call, so the answer owns its text instead of pointing
    // into the table.
    EXPECT_TRUE(table.code_with_prefix("甲乙", "c")->is_owned());
    EXPECT_EQ(prefixed(table, "甲乙", "x"), std::nullopt);
    // A listed word is never derived.
    EXPECT_THAT(all(table.codes("甲乙丙")), ElementsAre("zz"));
    EXPECT_EQ(prefixed(table, "甲乙丙", "a"), std::nullopt);
    // A single character absent from the table gets nothing.
    EXPECT_THAT(all(table.codes("丁")), IsEmpty());
    EXPECT_EQ(prefixed(table, "丁", ""), std::nullopt);
    EXPECT_THAT(all(table.codes("")), IsEmpty());
}

TEST_F(WithRules, NoRulesNoDerivation) {
    AuxCodeTable table = parse_ok("甲\tab\n乙\tef\n");
    EXPECT_THAT(all(table.codes("甲乙")), IsEmpty());
}

}  // namespace
}  // namespace veltrana::dictionary::aux_code_table
