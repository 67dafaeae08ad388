/*
 * Checks how supplement text becomes a table: a header, then rows of text and codes. The header
 * ends at "..." or, if no "---" opened it, at the first line with a TAB. Its columns line decides
 * which field of the later rows is text and which is code. The inline-list reader, the compound
 * splitter and the line fit are tested on their own.
 */
#include "veltrana-dictionary/supplement.hpp"

#include <gmock/gmock.h>

namespace {

namespace supplement = veltrana::dictionary::supplement;
using supplement::SupplementEntry;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Counts {
    std::size_t rows, with_codes, without_code, rejected;
    friend bool operator==(const Counts&, const Counts&) = default;
};
// All four counts have one type, so a swap in this order would still compile; it must follow the
// fields of Counts.
Counts counts(const supplement::SupplementTable& t) {
    return {t.rows, t.rows_with_codes, t.rows_without_code, t.rejected_rows};
}

TEST(SupplementParse, HeaderWithoutDashesThenBody) {
    auto t = supplement::parse("name: x\nversion: '1.0'\n...\n字\tab\n词\tcd\n");
    EXPECT_EQ(t.name, "x");
    EXPECT_EQ(t.version, "1.0");
    EXPECT_THAT(t.entries, ElementsAre(SupplementEntry{"字", "ab"}, SupplementEntry{"词", "cd"}));
    EXPECT_EQ(counts(t), (Counts{2, 2, 0, 0}));
}

TEST(SupplementParse, BodyStartsAtTheFirstTabbedLine) {
    auto t = supplement::parse("# comment\n\n字\tab\r\n  词\tcd  \n# skipped\n");
    EXPECT_EQ(t.name, std::nullopt);
    // A row keeps its leading white space.
    EXPECT_THAT(t.entries, ElementsAre(SupplementEntry{"字", "ab"}, SupplementEntry{"  词", "cd"}));
}

TEST(SupplementParse, UnclosedHeaderSwallowsRows) {
    auto t = supplement::parse("---\nname: x\n字\tab\n");
    EXPECT_EQ(t.name, "x");
    EXPECT_THAT(t.entries, IsEmpty());
    EXPECT_EQ(t.rows, 0u);
}

TEST(SupplementParse, Columns) {
    struct Case {
        std::string_view header;
        std::optional<std::size_t> code;
        std::size_t text;
    };
    // Columns count from zero. A list that does not name text leaves the text column at 0, as in
    // "weight code", while an empty list leaves no code column. A following key such as name ends
    // a dashed list.
    const Case cases[] = {
        {"columns: [text, code]", 1, 0},
        {"columns: text code", 1, 0},
        {"columns: [code, 'text']", 0, 1},
        {"columns: weight code", 1, 0},
        {"columns:", std::nullopt, 0},
        {"columns:\n- text\n- code", 1, 0},
        {"columns:\n  - code\n  - text\n  - weight\nname: x", 0, 1},
        {"columns:\nname: x", std::nullopt, 0},
        {"columns: \"text\" code", 1, 0},
    };
    for (const auto& c : cases) {
        auto t = supplement::parse("---\n" + std::string(c.header) + "\n...\n字\tab\n");
        EXPECT_EQ(t.code_column, c.code) << c.header;
        EXPECT_EQ(t.text_column, c.text) << c.header;
    }
    // An empty columns line differs from an absent one: here ab is not read as a code, whereas the
    // first test, without the line, takes the second field as the code.
    auto none = supplement::parse("---\ncolumns:\n...\n字\tab\n");
    EXPECT_EQ(counts(none), (Counts{1, 0, 1, 0}));
    EXPECT_EQ(supplement::header_columns(), (supplement::HeaderColumns{1, 0}));
}

TEST(SupplementParse, ImportTables) {
    EXPECT_THAT(supplement::parse("---\nimport_tables: [a, 'b', ]\n").import_tables, ElementsAre("a", "b"));
    // The sort key closes the dashed list, so d is not collected; the empty item '' adds nothing.
    auto listed = supplement::parse("---\nimport_tables:\n- a\n  -   'b'  \n- ''\n- c\nsort: by_weight\n- d\n");
    EXPECT_THAT(listed.import_tables, ElementsAre("a", "b", "c"));
    EXPECT_THAT(supplement::parse("---\nimport_tables: x\n# c\n- a\n").import_tables, IsEmpty());
}

TEST(SupplementParse, HeaderLinesThatAreIgnored) {
    // A key with a space, an empty key and a line without a colon set nothing. Of the valid name
    // lines the last wins.
    auto t = supplement::parse("---\nna me: x\n: y\nname\nname: \"q\"\nname: 'later'\n");
    EXPECT_EQ(t.name, "later");
}

TEST(SupplementParse, RowsAndTheirCounters) {
    auto t = supplement::parse(
        "...\n"
        "字\tab cd EF x1 abcdefghi\n"  // three codes, two dropped
        "码\tx1 abcdefghi\n"           // only rejected codes
        "文\n"                         // text alone
        "\tab\n"                       // empty text
        "空\t   \n"                    // white space: the end trim leaves no code field
        "空\t \tz\n");                 // a code field of one space
    EXPECT_THAT(t.entries, ElementsAre(SupplementEntry{"字", "ab"}, SupplementEntry{"字", "cd"},
                                       SupplementEntry{"字", "ef"}));
    // The counters go by row, 1 + 2 + 3 = 6: the first row has codes; 文 and the trimmed 空 have no
    // code field; 码, the empty text and the blank code field are rejected. The two codes dropped
    // from the first row do not add to rejected.
    EXPECT_EQ(counts(t), (Counts{6, 1, 2, 3}));
}

TEST(ParseInlineList, Items) {
    EXPECT_THAT(*supplement::parse_inline_list("[a, \"b\" ,, 'c']"), ElementsAre("a", "b", "c"));
    EXPECT_THAT(*supplement::parse_inline_list("[]"), IsEmpty());
    // One bracket cannot both open and close, so this is no list, while "[]" is an empty one.
    EXPECT_EQ(supplement::parse_inline_list("["), std::nullopt);
    EXPECT_EQ(supplement::parse_inline_list("a, b"), std::nullopt);
}

TEST(IsCompound, SplitsIntoKnownWordsOfTwoOrMoreCharacters) {
    // Taking only the longest word first would fail on 中国人民: 中国人 leaves the unknown 民. The split
    // 中国 + 人民 is found only if shorter words are tried too.
    supplement::WordSet words = {"中国", "人民", "中国人"};
    struct Case {
        std::string_view text;
        bool compound;
    };
    const Case cases[] = {
        {"中国人民", true}, {"中国人", true}, {"中国", true}, {"中", false},
        {"", true},        {"中国人民中", false}, {"人民中国人", true},
    };
    for (const auto& c : cases) EXPECT_EQ(supplement::is_compound(c.text, words), c.compound) << c.text;
    supplement::WordSet ab = {"ab", "cd"};
    EXPECT_TRUE(supplement::is_compound("abcd", ab));
    EXPECT_FALSE(supplement::is_compound("abc", ab));
}

TEST(FitLine, NeedsAHundredPointsAndSpread) {
    std::vector<supplement::Point> points;
    for (int i = 0; i < 99; ++i) points.push_back({static_cast<double>(i), 2.0 * i + 1});
    EXPECT_EQ(supplement::fit_line(points), std::nullopt);
    points.push_back({99, 199});
    auto line = supplement::fit_line(points);
    ASSERT_TRUE(line.has_value());
    EXPECT_DOUBLE_EQ(line->slope, 2.0);
    EXPECT_DOUBLE_EQ(line->intercept, 1.0);
    // There are enough points, but x is 3 in each, so no slope can be computed.
    std::vector<supplement::Point> flat(100, {3.0, 1.0});
    EXPECT_EQ(supplement::fit_line(flat), std::nullopt);
}

}  // namespace
