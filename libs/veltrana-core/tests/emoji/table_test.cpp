/*
 * Checks the emoji table itself: its two text syntaxes, lookup, merging, the filter that keeps
 * texts with an emoji, conversion to and from a name map, and the character test behind the
 * filter. The strict parsers stop at the first bad line and give its number, while read_skipping
 * keeps the good lines and lists the bad ones. Two helpers turn text into a table, so most tests
 * go from a literal straight to lookups. Names are compared byte for byte, so spaces and case in
 * the literals matter.
 */
#include "veltrana-core/emoji/table.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <optional>
#include <string>
#include <vector>

namespace veltrana::core::emoji {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

using Texts = std::vector<std::string_view>;

// A parse failure is reported with its line but does not end the test: the caller goes on with an
// empty table, and its later checks fail as well.
Table builtin(std::string_view text) {
    auto table = Table::parse_builtin(text);
    EXPECT_TRUE(table.ok()) << "line " << (table.ok() ? 0 : table.error().line);
    return table.ok() ? std::move(table).value() : Table();
}

Table from_file(std::string_view text) {
    auto table = Table::from_file_text(text);
    EXPECT_TRUE(table.ok()) << "line " << (table.ok() ? 0 : table.error().line);
    return table.ok() ? std::move(table).value() : Table();
}

// Takes the table by value because into_map consumes it; a caller that still needs its table has
// to pass a copy. The names come in the map's own order, so compare them without regard to order.
std::vector<std::string> names_of(Table table) {
    std::vector<std::string> names;
    for (auto& [name, list] : std::move(table).into_map()) names.push_back(name);
    return names;
}

TEST(BuiltinSyntax, KeepsLineOrderAndDropsRepeats) {
    Table table = builtin("开心\t😀\r\n开心\t😊\r\n开心\t😀\r\n笑\t😀\r\n");
    EXPECT_THAT(table.texts("开心"), ElementsAre("😀", "😊"));
    EXPECT_THAT(table.texts("笑"), ElementsAre("😀"));
    // Four lines give three entries: the second 😀 under 开心 is a repeat, but the 😀 under 笑 counts
    // because repeats are judged per name.
    EXPECT_EQ(table.entry_count(), 3u);
    EXPECT_EQ(table.name_count(), 2u);
}

TEST(BuiltinSyntax, ValueIsEverythingAfterTheFirstTab) {
    // This syntax trims nothing: the blank before 开心 belongs to the name and the one after the
    // bracket to the value. An empty value is still one text, and the last line needs no line end.
    Table table = builtin(" 开心\t( ^▽^ ) \r\nab\tc\td\r\nempty\t\r\nlast\tline");
    EXPECT_THAT(table.texts(" 开心"), ElementsAre("( ^▽^ ) "));
    EXPECT_THAT(table.texts("开心"), IsEmpty());
    EXPECT_THAT(table.texts("ab"), ElementsAre("c\td"));
    EXPECT_THAT(table.texts("empty"), ElementsAre(""));
    EXPECT_THAT(table.texts("last"), ElementsAre("line"));
    ASSERT_TRUE(table.get("empty"));
    EXPECT_EQ(table.get("empty")->size(), 1u);
}

TEST(BuiltinSyntax, RejectsTheFirstBadLineCountingBlankOnes) {
    struct Case {
        std::string_view text;
        std::size_t line;
    };
    const Case cases[] = {
        {"开心\t😀\r\n\r\nno tab\r\n", 3},
        {"开心\t😀\r\n   \r\n\t\r\nx\r\n", 4},
        {"a\tb\r\nc\td\x01\r\n", 2},           // a control character
        {"a\t\xED\xA0\x80\r\n", 1},            // an encoded surrogate
        {"a\t\xF4\x90\x80\x80\r\n", 1},        // above U+10FFFF
        {"a\tb\rc\r\n", 1},                    // a CR inside the line
    };
    for (const auto& c : cases) {
        auto table = Table::parse_builtin(c.text);
        ASSERT_FALSE(table.ok()) << c.text;
        EXPECT_EQ(table.error().line, c.line) << c.text;
    }
    EXPECT_EQ(builtin_line_message("symbols", LineError{3}), "built-in symbols table line 3: malformed entry");
}

TEST(BuiltinSyntax, NulInsideALineIsMalformed) {
    // The length is passed because the constructor would otherwise stop at the NUL and the parser
    // would see the valid line "a\tb".
    const std::string text("a\tb\0c\r\n", 7);
    auto table = Table::parse_builtin(text);
    ASSERT_FALSE(table.ok());
    EXPECT_EQ(table.error().line, 1u);
}

TEST(DataFileSyntax, TrimsSplitsAndSkipsComments) {
    // Only the first tab separates. Blanks split the value into texts, a further tab does not, so
    // 笑 gets the single text "😀\t😁". An empty value leaves the name with an empty list, and a line
    // starting with a tab has the empty name.
    Table table = from_file("  开心\t😀  😊 \r\n# 注释\t❌\r\n  # also a comment\r\n\r\n\t😄 😃\r\n空\t\r\n笑\t😀\t😁\r\n"
                            "\u3000哭\t😢\u3000\r\n怒\t😠\u2003\r\n");
    EXPECT_THAT(table.texts("开心"), ElementsAre("😀", "😊"));
    EXPECT_THAT(table.texts(""), ElementsAre("😄", "😃"));
    ASSERT_TRUE(table.get("空"));
    EXPECT_TRUE(table.get("空")->empty());
    EXPECT_THAT(table.texts("笑"), ElementsAre("😀\t😁"));
    EXPECT_FALSE(table.get("# 注释"));
    // White space beyond ASCII at either end goes too.
    EXPECT_THAT(table.texts("哭"), ElementsAre("😢"));
    EXPECT_THAT(table.texts("怒"), ElementsAre("😠"));
}

TEST(DataFileSyntax, ALineWithoutTabRejectsTheFileWithItsNumber) {
    auto table = Table::from_file_text("# comment\r\n\r\n开心\t😀\r\nbroken\r\n");
    ASSERT_FALSE(table.ok());
    // The comment and the blank line count towards the number although they hold no entry: 1
    // comment, 2 blank, 3 good, 4 broken.
    EXPECT_EQ(table.error().line, 4u);
    EXPECT_EQ(file_line_message(table.error()), "emoji table line 4: malformed entry");
}

TEST(ReadSkipping, KeepsTheGoodLinesAndNamesTheBadOnes) {
    auto read = Table::read_skipping("开心\t😀\r\nbroken\r\n笑\t😄\r\nbad\x07\tx\r\n", Syntax::DataFile);
    // The numbers are those of the lines in the text, not of the bad lines among themselves, so a
    // log can point into the file.
    EXPECT_THAT(read.bad_lines, ElementsAre(2u, 4u));
    EXPECT_THAT(read.table.texts("开心"), ElementsAre("😀"));
    EXPECT_THAT(read.table.texts("笑"), ElementsAre("😄"));
    EXPECT_EQ(read.table.name_count(), 2u);
}

TEST(ReadSkipping, ALeadingByteOrderMarkIsNoPartOfTheFirstName) {
    // Lookup is byte-wise, so if the three mark bytes stayed in the name, asking for 开心 would find
    // nothing.
    auto read = Table::read_skipping("\xEF\xBB\xBF开心\t😀\r\n", Syntax::Builtin);
    EXPECT_THAT(read.bad_lines, IsEmpty());
    EXPECT_THAT(read.table.texts("开心"), ElementsAre("😀"));
}

TEST(TableLookup, IsExactAndByteWise) {
    Table table = builtin("Happy\t😀\r\n");
    EXPECT_TRUE(table.get("Happy"));
    EXPECT_FALSE(table.get("happy"));
    EXPECT_FALSE(table.get("Happy "));
    EXPECT_FALSE(Table().get(""));
    EXPECT_TRUE(Table().empty());
}

TEST(TableMerge, KeepsThisTablesTextsFirst) {
    Table a = builtin("开心\t😀\r\n");
    Table b = builtin("开心\t😊\r\n开心\t😀\r\n笑\t😄\r\n");
    // The second table's 😊 goes behind the 😀 already there and its own 😀 is a repeat, so 开心 keeps
    // two texts and the total is three.
    a.merge(std::move(b));
    EXPECT_THAT(a.texts("开心"), ElementsAre("😀", "😊"));
    EXPECT_THAT(a.texts("笑"), ElementsAre("😄"));
    EXPECT_EQ(a.entry_count(), 3u);
}

TEST(TableRebuild, KeepsOnlyTextsWithAnEmoji) {
    // A name whose last text goes is removed with it, as 颜文字 and 井 are. The keycap stays because
    // of the marks after its digit; a bare # does not count as an emoji.
    Table table = builtin("开心\t(＾▽＾)\r\n开心\t😀\r\n颜文字\t(^_^)\r\n一\t1️⃣\r\n版权\t©\r\n井\t#\r\n");
    table.rebuild();
    EXPECT_THAT(table.texts("开心"), ElementsAre("😀"));
    EXPECT_FALSE(table.get("颜文字"));
    EXPECT_THAT(table.texts("一"), ElementsAre("1️⃣"));
    EXPECT_THAT(table.texts("版权"), ElementsAre("©"));
    EXPECT_FALSE(table.get("井"));
    EXPECT_THAT(names_of(std::move(table)), UnorderedElementsAre("开心", "一", "版权"));
}

TEST(TableMap, RoundTripsThroughTheNameMap) {
    NameMap map;
    map["a"] = {"1", "2"};
    map["b"] = {};
    map["c"] = {"3"};
    Table table = Table::from_map(map);
    EXPECT_EQ(table.entry_count(), 3u);
    ASSERT_TRUE(table.get("b"));
    EXPECT_TRUE(table.get("b")->empty());
    // Entry numbers run through the whole table across names, 0 to 2 here. The name b has no texts
    // and so takes no number, though it keeps its place in the map.
    for (std::uint32_t i = 0; i < table.entry_count(); ++i) EXPECT_EQ(table.entry_text(i).size(), 1u);
    EXPECT_EQ(std::move(table).into_map(), map);
}

// Enough names that the slots collide and wrap: every name finds its own
// texts, a prefix or extension of one finds nothing, and an empty name is
// a name like any other.
TEST(TableMap, EveryNameOfALargeTableFindsItsOwnTexts) {
    NameMap map;
    for (int i = 0; i < 3000; ++i) map["名" + std::to_string(i)] = {std::to_string(i), "😀"};
    map[""] = {"空"};
    const Table table = Table::from_map(map);
    EXPECT_EQ(table.name_count(), map.size());
    for (const auto& [name, texts] : map) {
        std::vector<std::string> got;
        for (std::string_view t : table.texts(name)) got.emplace_back(t);
        EXPECT_EQ(got, texts) << name;
    }
    EXPECT_FALSE(table.get("名"));
    // Numbers stop at 2999, so this extends the stored 名300 without being a name itself. It
    // catches a lookup that compares only the beginning of a name.
    EXPECT_FALSE(table.get("名30000"));
    EXPECT_FALSE(table.get("名1 "));
    // A copied table has to answer as its source does. The temporary copy lives until the
    // comparison is finished.
    EXPECT_EQ(Table(table).get("名42"), table.get("名42"));
}

TEST(ContainsEmoji, FollowsTheEmojiRules) {
    struct Case {
        std::string_view text;
        bool expected;
    };
    const Case cases[] = {
        {"😀", true},
        {"\xF0\xA0\x80\x80", true},  // U+20000, at or above U+1F000
        {"☀", true},                 // U+2600
        {"★", false},                // U+2605
        {"©", true},
        {"1\xEF\xB8\x8F\xE2\x83\xA3", true},  // keycap 1️⃣
        {"\xE2\x80\x8D", true},               // a lone zero width joiner
        {"#", false},
        {"0123456789#*", false},
        {"", false},
        {"(＾▽＾)", false},
        {"开心 happy", false},
        {"\xED\xA0\x80", false},      // a surrogate's bytes are no character
        {"\xF4\x90\x80\x80", false},  // nor are bytes above U+10FFFF
        {"a😀", true},
    };
    for (const auto& c : cases) EXPECT_EQ(contains_emoji(c.text), c.expected) << c.text;
}

TEST(ContainsEmoji, NoValueOutsideTheScalarsCounts) {
    for (char32_t c : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
        EXPECT_FALSE(is_emoji_char(c)) << std::hex << static_cast<std::uint32_t>(c);
    }
    // The last scalar value counts because everything from U+1F000 up to it is taken for an emoji,
    // whether or not a character is assigned there.
    EXPECT_TRUE(is_emoji_char(0x10FFFF));
    EXPECT_FALSE(is_emoji_char(0));
}

TEST(ContainsEmoji, TheRangeTableIsTheEmojiPropertyFromA9To3299) {
    for (char32_t c = 0xA9; c <= 0x3299; ++c) {
        // The two joining characters are named because they count here without having the Unicode
        // property. The rest must agree with the ICU library in use, so an ICU with a changed
        // property in this range makes the test fail.
        bool expected = c == 0x200D || c == 0x20E3 || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI);
        ASSERT_EQ(is_emoji_char(c), expected) << std::hex << static_cast<std::uint32_t>(c);
    }
    // The digits, # and * do have the Unicode Emoji property, so this lower range is checked
    // against false instead of against ICU.
    for (char32_t c = 0; c < 0xA9; ++c) ASSERT_FALSE(is_emoji_char(c)) << static_cast<std::uint32_t>(c);
}

}  // namespace
}  // namespace veltrana::core::emoji
