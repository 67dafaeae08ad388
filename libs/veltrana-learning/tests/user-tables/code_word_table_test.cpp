// The user's code words: the row rules, additions that go straight into the
// scheme's table, rebuilds after a changed code or a removal, and the reader
// of "user-code-words.tsv".

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support.hpp"

#include "veltrana-learning/user_tables/code_word_table.hpp"

#include <string>
#include <vector>

namespace veltrana::learning::user_tables {
namespace {

using test::code_rows;
using test::CodeRow;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each refused row breaks one rule and keeps the other fields valid, so a failure points at that
// rule, which why then prints. The limits are tested from both sides: 10 characters and 10 letters
// pass, 11 of either fail.
TEST(CodeWordRows, FollowTheRowRules) {
    struct Case {
        std::string_view scheme;
        std::string_view word;
        std::string_view code;
        bool valid;
        std::string_view why;
    };
    const Case cases[] = {
        {"wubi86", "工人", "aw", true, "a plain row"},
        {"my_scheme-2", "工人", "aw", true, "digits, '_' and '-' in the scheme"},
        {"wubi86", "一二三四五六七八九十", "abcdefghij", true, "10 characters, 10 letters"},
        {"wubi86", "工人", "abcdefghijk", false, "a code of 11 letters"},
        {"wubi86", "工人", "a1", false, "a digit in the code"},
        {"wubi86", "工人", "Aw", false, "an upper-case code"},
        {"wubi86", "工人", "", false, "an empty code"},
        {"wubi86", "工", "a", false, "a word of one character"},
        {"wubi86", "一二三四五六七八九十一", "a", false, "a word of 11 characters"},
        {"wubi86", "工\u0085人", "a", false, "a C1 control character"},
        {"wubi86", "工\x7f人", "a", false, "DEL"},
        {"wubi86", "工\t人", "a", false, "a TAB in the word"},
        {"wubi86", "工\n人", "a", false, "a line break in the word"},
        {"wubi86", "#工人", "a", false, "a word read back as a comment"},
        {"wubi86", " 工人", "a", false, "white space the reader trims"},
        {"wubi86", "工人\u3000", "a", false, "an ideographic space at the end"},
        {"wubi86", "\xff\xfe", "a", false, "bytes that are not UTF-8"},
        {"Wubi86", "工人", "a", false, "an upper-case letter in the scheme"},
        {"wu bi", "工人", "a", false, "a space in the scheme"},
        {"", "工人", "a", false, "an empty scheme"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CodeWordTable::is_valid_row(c.scheme, c.word, c.code), c.valid) << c.why;
    }
}

TEST(CodeWordAdd, PutsANewWordStraightIntoItsSchemesTable) {
    CodeWordTable table;
    // A scheme without rows has no table at all, so callers get a null pointer, not an empty
    // table.
    EXPECT_EQ(table.table_for("wubi86"), nullptr);
    table.add("wubi86", "工人", "aw");
    EXPECT_TRUE(table.changed());
    EXPECT_THAT(code_rows(table.table_for("wubi86")), ElementsAre(CodeRow{"工人", "aw", 100}));
    EXPECT_EQ(table.table_for("cangjie5"), nullptr);

    table.add("wubi86", "工作", "aw");
    table.add("wubi86", "大家", "dp");
    EXPECT_THAT(code_rows(table.table_for("wubi86")),
                ElementsAre(CodeRow{"工人", "aw", 100}, CodeRow{"工作", "aw", 100}, CodeRow{"大家", "dp", 100}));
    // Each code word enters the derived table with frequency 100, so three rows add up to 300.
    EXPECT_EQ(table.table_for("wubi86")->total_frequency(), 300u);
    EXPECT_THAT(table.schemes(), ElementsAre("wubi86"));
}

TEST(CodeWordAdd, TheSameRowTwiceLeavesFlagAndTableAlone) {
    CodeWordTable table;
    table.add("wubi86", "工人", "aw");
    table.clear_changed();
    const auto before = code_rows(table.table_for("wubi86"));
    // Equal rows alone would not show that a row was taken out and put back. The order counter is
    // compared as well, since it would move if the second add had appended anything.
    const auto next_order = table.table_for("wubi86")->next_order();
    table.add("wubi86", "工人", "aw");
    EXPECT_FALSE(table.changed());
    EXPECT_EQ(code_rows(table.table_for("wubi86")), before);
    EXPECT_EQ(table.table_for("wubi86")->next_order(), next_order);
}

TEST(CodeWordAdd, RefusedRowsChangeNothing) {
    CodeWordTable table;
    // The three refusals come from different fields: a word of one character, an upper-case letter
    // in the scheme, upper-case letters in the code. add reports nothing, so the test reads the
    // flag, the schemes and the row count instead.
    table.add("wubi86", "工", "a");
    table.add("Wubi86", "工人", "aw");
    table.add("wubi86", "工人", "AW");
    EXPECT_FALSE(table.changed());
    // A refused row must not leave its scheme behind with no rows.
    EXPECT_THAT(table.schemes(), IsEmpty());
    EXPECT_EQ(table.table_for("wubi86"), nullptr);
    EXPECT_EQ(table.row_count(), 0u);
}

TEST(CodeWordAdd, ChangingACodeRebuildsThatSchemeOnly) {
    CodeWordTable table;
    table.add("wubi86", "工人", "aw");
    table.add("wubi86", "大家", "dp");
    table.add("cangjie5", "工人", "mo");
    // Taken before the change to wubi86; a rebuild of the wrong scheme could give equal rows and
    // still show up in this counter.
    const auto other_next_order = table.table_for("cangjie5")->next_order();

    table.add("wubi86", "工人", "awww");
    EXPECT_EQ(table.rows().at("wubi86").at("工人"), "awww");
    // 工人 still comes first although 大家 is smaller in byte order: the derived table is not in the
    // word order of the rows, and awww stands before dp.
    EXPECT_THAT(code_rows(table.table_for("wubi86")),
                ElementsAre(CodeRow{"工人", "awww", 100}, CodeRow{"大家", "dp", 100}));
    // The lookup goes by prefix, so "aw" finds the row with code awww. Exactly one hit shows that
    // the old row with code aw is gone; left in place, it would make two.
    ASSERT_EQ(table.table_for("wubi86")->lookup("aw", 10).size(), 1u);
    EXPECT_EQ(table.table_for("wubi86")->lookup("aw", 10)[0].code, "awww");
    // The other scheme was neither rebuilt nor touched.
    EXPECT_THAT(code_rows(table.table_for("cangjie5")), ElementsAre(CodeRow{"工人", "mo", 100}));
    EXPECT_EQ(table.table_for("cangjie5")->next_order(), other_next_order);
}

TEST(CodeWordRemove, RemovesFromEverySchemeAndDropsEmptyTables) {
    CodeWordTable table;
    table.add("wubi86", "工人", "aw");
    table.add("wubi86", "大家", "dp");
    table.add("cangjie5", "工人", "mo");
    // The additions set the flag. Without this reset the checks below could not tell whether
    // remove_word touched it.
    table.clear_changed();

    // Removing a word that no scheme holds returns false and leaves the flag down, so it gives no
    // reason to save.
    EXPECT_FALSE(table.remove_word("没有"));
    EXPECT_FALSE(table.changed());

    EXPECT_TRUE(table.remove_word("工人"));
    EXPECT_TRUE(table.changed());
    EXPECT_THAT(code_rows(table.table_for("wubi86")), ElementsAre(CodeRow{"大家", "dp", 100}));
    // The only word of the scheme is gone, and with it the scheme's table.
    EXPECT_EQ(table.table_for("cangjie5"), nullptr);
    EXPECT_THAT(table.schemes(), ElementsAre("wubi86"));
    // A scheme that lost its last row renders like one that never existed, as empty text.
    EXPECT_EQ(table.scheme_rows_text("cangjie5"), "");
}

TEST(CodeWordText, RendersTheSchemesRowsInWordOrder) {
    CodeWordTable table;
    table.add("wubi86", "大家", "dp");
    table.add("wubi86", "工人", "aw");
    table.add("cangjie5", "工人", "mo");
    // Byte order: 大 (E5 A4 A7) before 工 (E5 B7 A5).
    EXPECT_EQ(table.scheme_rows_text("wubi86"), "大家\tdp\t100\n工人\taw\t100\n");
    EXPECT_EQ(table.scheme_rows_text("nothing"), "");
    // cangjie5 was added last but is listed first: schemes come in byte order, not in the order of
    // their first word.
    EXPECT_THAT(table.schemes(), ElementsAre("cangjie5", "wubi86"));
}

TEST(CodeWordLoad, ReadsGoodRowsCountsBadOnesAndBuildsEveryScheme) {
    CodeWordTable table;
    const std::string text =
        "# 岚栖形码用户词：方案\\t词\\t编码\n"
        "wubi86\t工人\taw\r\n"
        "\n"
        "  # a comment\n"
        "wubi86\t工人\tawww\n"     // a later line replaces the code
        "wubi86\t大家\n"           // two fields
        "wubi86\t大家\tdp\tx\n"    // four fields
        "wubi86\t大家\tDP\n"       // upper-case code
        "wubi86\t大\td\n"          // one character
        "wu bi\t大家\tdp\n"        // a space in the scheme
        "cangjie5\t工人\tmo  \n";  // the line is trimmed
    // The five bad lines are those with two fields, four fields, an upper-case code, a word of one
    // character and a space in the scheme. The blank line and the two comments, one of them
    // indented, are not counted.
    EXPECT_EQ(table.load_tsv(text), 5u);
    // Loading is not a change by the user, so the flag stays down even though rows were added and
    // one was replaced.
    EXPECT_FALSE(table.changed());
    // Two rows remain because 工人 is stored once per scheme: the second wubi86 line replaced aw
    // with awww, and the cangjie5 line is a row of its own.
    EXPECT_EQ(table.row_count(), 2u);
    EXPECT_THAT(code_rows(table.table_for("wubi86")), ElementsAre(CodeRow{"工人", "awww", 100}));
    EXPECT_THAT(code_rows(table.table_for("cangjie5")), ElementsAre(CodeRow{"工人", "mo", 100}));
}

TEST(CodeWordLoad, WhatWasAcceptedReadsBackUnchanged) {
    // Every text a caller might hand over, the hostile ones included; the
    // file written from what was kept reads back as exactly that.
    const std::vector<std::string> words = {"工人", "工\t人", "工\n人", "工\r人", "#工人", " 工人", "工人 ",
                                            "＃号", "a b", "一二三四五六七八九十"};
    CodeWordTable table;
    // Six of the ten words are refused: those with a TAB, LF or CR inside, the one starting with
    // '#', and the two with a space at an end. The full-width ＃ is another character than '#', and
    // a space inside a word is allowed.
    for (const std::string& w : words) table.add("wubi86", w, "abc");
    std::string file = "# header\n";
    for (const auto& [scheme, rows] : table.rows()) {
        for (const auto& [word, code] : rows) file += scheme + '\t' + word + '\t' + code + '\n';
    }
    CodeWordTable reread;
    // Zero bad lines means that add and the reader apply the same rules. If add were the more
    // lenient one, a word could be kept in memory and lost at the next start.
    EXPECT_EQ(reread.load_tsv(file), 0u);
    EXPECT_EQ(reread.rows(), table.rows());
    EXPECT_EQ(code_rows(reread.table_for("wubi86")), code_rows(table.table_for("wubi86")));
    EXPECT_EQ(table.row_count(), 4u);  // 工人, ＃号, a b, and the ten-character word
}

}  // namespace
}  // namespace veltrana::learning::user_tables
