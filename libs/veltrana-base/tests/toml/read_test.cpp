// The read side of the document: node kinds, values, spans and errors.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "veltrana-base/toml/document.hpp"

namespace toml = veltrana::base::toml;

namespace {

// Parses text that the test expects to be valid. A failure is recorded with its message, and an
// empty document is returned in place of the result. Nodes belong to the document, so callers keep
// it in a variable while they use them.
toml::Document must_parse(std::string_view text) {
    auto doc = toml::parse(text);
    EXPECT_TRUE(doc.ok()) << (doc ? "" : doc.error().to_string());
    return doc ? std::move(*doc) : toml::Document();
}

// The expected readings of one literal. A missing value means that the number does not fit that
// type; `overflowed` is set only where it fits neither.
struct IntegerCase {
    const char* literal;
    std::optional<std::int64_t> i64;
    std::optional<std::uint64_t> u64;
    bool overflowed;
};

// An integer too large for both types is still a valid document: parsing succeeds, the node is an
// integer, and only the flag and the two missing values show the problem.
TEST(TomlRead, IntegersCoverI64AndU64) {
    // The limits come in pairs, one value that just fits and the next that does not.
    // 9223372036854775808 is one above the signed maximum and so is readable only as unsigned,
    // while -9223372036854775809 fits nowhere. For the octal case, 7*64 + 5*8 + 5 = 493.
    const IntegerCase cases[] = {
        {"0", 0, 0u, false},
        {"-0", 0, 0u, false},
        {"+17", 17, 17u, false},
        {"-17", -17, std::nullopt, false},
        {"1_000", 1000, 1000u, false},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max(), 9223372036854775807u, false},
        {"9223372036854775808", std::nullopt, 9223372036854775808u, false},
        {"18446744073709551615", std::nullopt, std::numeric_limits<std::uint64_t>::max(), false},
        {"18446744073709551616", std::nullopt, std::nullopt, true},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min(), std::nullopt, false},
        {"-9223372036854775809", std::nullopt, std::nullopt, true},
        {"0xFFFF_FFFF_FFFF_FFFF", std::nullopt, std::numeric_limits<std::uint64_t>::max(), false},
        {"0x1_0000_0000_0000_0000", std::nullopt, std::nullopt, true},
        {"0o755", 493, 493u, false},
        {"0b1010", 10, 10u, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.literal);
        auto doc = must_parse(std::string("v = ") + c.literal);
        const toml::Node* v = doc.root().find("v");
        ASSERT_TRUE(v && v->is_integer());
        // The source text is kept as written, with its sign, base prefix and underscores.
        EXPECT_EQ(v->raw(), c.literal);
        EXPECT_EQ(v->as_i64(), c.i64);
        EXPECT_EQ(v->as_u64(), c.u64);
        EXPECT_EQ(v->as_integer()->overflowed, c.overflowed);
    }
}

// A double ends near 1.8e308, so `-1e400` becomes negative infinity with the flag set. The flag is
// what tells it apart from a written `-inf`. Too small a number, such as `1e-400`, simply becomes
// 0 and is not flagged.
TEST(TomlRead, FloatsIncludingOverflow) {
    auto doc = must_parse("a = 1.5\nb = -1e400\nc = 1e-400\nd = nan\ne = -inf\nf = 6.626e-34\ng = 1_0.0_1");
    const auto& r = doc.root();
    EXPECT_EQ(r.find("a")->as_float()->value, 1.5);
    EXPECT_FALSE(r.find("a")->as_float()->overflowed);
    EXPECT_EQ(r.find("b")->as_float()->value, -INFINITY);
    EXPECT_TRUE(r.find("b")->as_float()->overflowed);
    EXPECT_EQ(r.find("c")->as_float()->value, 0.0);
    EXPECT_FALSE(r.find("c")->as_float()->overflowed);
    EXPECT_TRUE(std::isnan(r.find("d")->as_float()->value));
    EXPECT_EQ(r.find("e")->as_float()->value, -INFINITY);
    EXPECT_FALSE(r.find("e")->as_float()->overflowed);
    EXPECT_EQ(r.find("f")->as_float()->value, 6.626e-34);
    EXPECT_EQ(r.find("g")->as_float()->value, 10.01);
    // The typed accessors do not convert: asking a float for an integer gives null, even though
    // both are numbers.
    EXPECT_EQ(r.find("a")->as_integer(), nullptr);
}

// Covers the four string styles, each with the decoding rule particular to it. Basic strings
// process escapes, while literal strings keep the backslash in `C:\path`.
TEST(TomlRead, StringsDecodedWithStyle) {
    auto doc = must_parse(
        "a = \"tab\\there \\u4E2D\\e\\x41\"\n"
        "b = 'C:\\path'\n"
        "c = \"\"\"\nline one \\\n    joined\"\"\"\n"
        "d = '''\r\nraw\r\n'''\n");
    const auto& r = doc.root();
    // The expected string is split before the `A`, because a C++ hex escape takes as many hex
    // digits as follow and would swallow the letter.
    EXPECT_EQ(*r.find("a")->as_string(), "tab\there \xE4\xB8\xAD\x1B" "A");
    EXPECT_EQ(r.find("a")->string_style(), toml::StringStyle::Basic);
    EXPECT_EQ(*r.find("b")->as_string(), "C:\\path");
    EXPECT_EQ(r.find("b")->string_style(), toml::StringStyle::Literal);
    // The line break right after the opening quotes is dropped. The backslash at the end of the
    // line removes the break and the indentation after it, so only the space in front of the
    // backslash remains between the words.
    EXPECT_EQ(*r.find("c")->as_string(), "line one joined");
    EXPECT_EQ(r.find("c")->string_style(), toml::StringStyle::MultilineBasic);
    // The first CRLF is dropped as the break after the opening quotes, and the second one is
    // decoded as a plain LF.
    EXPECT_EQ(*r.find("d")->as_string(), "raw\n");
    EXPECT_EQ(r.find("d")->string_style(), toml::StringStyle::MultilineLiteral);
    EXPECT_EQ(r.find("b")->raw(), "'C:\\path'");
}

// Checks the parsed parts, the normalised text and the raw source text separately, since the three
// differ on purpose.
TEST(TomlRead, DatetimeParts) {
    auto doc = must_parse(
        "odt = 1979-05-27 07:32:00.999999999999-07:30\n"
        "ldt = 1979-05-27T07:32\n"
        "ld = 2024-02-29\n"
        "lt = 23:59:60.5\n"
        "z = 1979-05-27t07:32:00z\n");
    const auto& r = doc.root();
    const toml::Datetime* odt = r.find("odt")->as_datetime();
    ASSERT_TRUE(odt);
    EXPECT_EQ(odt->kind(), toml::DatetimeKind::OffsetDatetime);
    EXPECT_EQ(odt->date->year, 1979);
    // The source has twelve fractional digits. The number keeps the first nine without rounding
    // up, and `fraction` holds all of them, so the written form loses nothing.
    EXPECT_EQ(odt->time->nanosecond, 999999999u);
    EXPECT_EQ(odt->time->fraction, "999999999999");
    // The sign applies to hours and minutes together: -(7*60 + 30) = -450.
    EXPECT_EQ(odt->offset->minutes, -450);
    // The input had a space between date and time; the written form uses `T`.
    EXPECT_EQ(odt->to_string(), "1979-05-27T07:32:00.999999999999-07:30");
    const toml::Datetime* ldt = r.find("ldt")->as_datetime();
    EXPECT_EQ(ldt->kind(), toml::DatetimeKind::LocalDatetime);
    // The flag records that the seconds were left out, yet the written form on the next line adds
    // `:00`.
    EXPECT_FALSE(ldt->time->has_seconds);
    EXPECT_EQ(ldt->to_string(), "1979-05-27T07:32:00");
    EXPECT_EQ(r.find("ld")->as_datetime()->kind(), toml::DatetimeKind::LocalDate);
    EXPECT_EQ(r.find("ld")->as_datetime()->to_string(), "2024-02-29");
    EXPECT_EQ(r.find("lt")->as_datetime()->kind(), toml::DatetimeKind::LocalTime);
    // Second 60 is accepted, which leaves room for a leap second.
    EXPECT_EQ(r.find("lt")->as_datetime()->to_string(), "23:59:60.5");
    EXPECT_EQ(r.find("z")->as_datetime()->to_string(), "1979-05-27T07:32:00Z");
    EXPECT_EQ(r.find("z")->raw(), "1979-05-27t07:32:00z");
}

// One small text contains every table kind except a purely empty one, so the kinds can be checked
// against each other along with their spans. The text stays in a variable because the spans are
// offsets into it.
TEST(TomlRead, TableKindsAndSpans) {
    const std::string text =
        "top.inner = 1\n"
        "[a.b]\n"
        "x = { y = [1, 2] }\n"
        "[[list]]\n"
        "n = 1\n"
        "[[list]]\n"
        "n = 2\n";
    auto doc = must_parse(text);
    const auto& root = doc.root();
    EXPECT_EQ(root.table_kind(), toml::TableKind::Root);
    // There are three entries for four top-level constructs, as both `[[list]]` headers feed the
    // same array. The entries keep the order of first appearance.
    ASSERT_EQ(root.entries().size(), 3u);
    EXPECT_EQ(root.entries()[0].key, "top");
    EXPECT_EQ(root.entries()[1].key, "a");
    EXPECT_EQ(root.entries()[2].key, "list");

    const toml::Node* top = root.find("top");
    EXPECT_EQ(top->table_kind(), toml::TableKind::Dotted);
    // A dotted table has no header, so its raw text is the key part that introduced it.
    EXPECT_EQ(top->raw(), "top");
    const toml::Node* a = root.find("a");
    // `a` is never defined itself; it exists only because `[a.b]` names it.
    EXPECT_EQ(a->table_kind(), toml::TableKind::Implicit);
    const toml::Node* b = a->find("b");
    EXPECT_EQ(b->table_kind(), toml::TableKind::Standard);
    EXPECT_EQ(b->raw(), "[a.b]");
    EXPECT_EQ(b->parent(), a);
    const toml::Entry* bx = b->find_entry("x");
    EXPECT_EQ(text.substr(bx->key_span.start, bx->key_span.size()), "x");
    const toml::Node& x = bx->value();
    EXPECT_TRUE(x.is_inline_table());
    EXPECT_EQ(x.raw(), "{ y = [1, 2] }");
    const toml::Node* y = x.find("y");
    ASSERT_TRUE(y->is_array());
    EXPECT_FALSE(y->is_array_of_tables());
    EXPECT_EQ(y->size(), 2u);
    std::int64_t sum = 0;
    for (const toml::Node& item : *y) sum += *item.as_i64();
    EXPECT_EQ(sum, 3);
    // Reading past the end gives null and is not an error.
    EXPECT_EQ(y->at(2), nullptr);

    const toml::Node* list = root.find("list");
    ASSERT_TRUE(list->is_array_of_tables());
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(list->at(1)->table_kind(), toml::TableKind::Standard);
    EXPECT_EQ(*list->at(1)->find("n")->as_i64(), 2);
    // `rfind` finds the second header, the one that belongs to element 1.
    EXPECT_EQ(list->at(1)->span().start, text.rfind("[[list]]"));
    EXPECT_EQ(doc.line_column(text.rfind("[[list]]") + 2), std::make_pair(std::size_t{6}, std::size_t{3}));
    EXPECT_EQ(doc.to_string(), text);
}

TEST(TomlRead, QuotedKeysAreDecoded) {
    auto doc = must_parse("\"a.b\" = 1\n'c d'.\"\\u00e9\" = 2\n\"\" = 3\n");
    EXPECT_EQ(*doc.root().find("a.b")->as_i64(), 1);
    EXPECT_EQ(*doc.root().find("c d")->find("\xC3\xA9")->as_i64(), 2);
    EXPECT_EQ(*doc.root().find("")->as_i64(), 3);
    // Spaces around the dots are not part of the keys, and the three notations can be mixed in one
    // path.
    auto key = toml::parse_key("a . \"b.c\".'d'");
    ASSERT_TRUE(key.ok());
    EXPECT_EQ(*key, (std::vector<std::string>{"a", "b.c", "d"}));
    EXPECT_FALSE(toml::parse_key("a..b").ok());
}

// Uses enough keys to show that lookups and the duplicate check also work in a large table. Every
// 37th key is sampled, from 0 to 481.
TEST(TomlRead, LargeTablesFindEveryKey) {
    std::string text;
    for (int i = 0; i < 500; ++i) text += "k" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    auto doc = must_parse(text);
    for (int i = 0; i < 500; i += 37) EXPECT_EQ(*doc.root().find("k" + std::to_string(i))->as_i64(), i);
    EXPECT_EQ(doc.root().find("k500"), nullptr);
    // `k42` is already in the text, so a late duplicate must still be noticed among 500 keys.
    EXPECT_FALSE(toml::parse(text + "k42 = 0\n").ok());
}

TEST(TomlRead, CopiesAreIndependent) {
    auto doc = must_parse("a = 'x'\n");
    toml::Document copy = doc;
    EXPECT_EQ(copy.to_string(), doc.to_string());
    // Compares addresses, not values: the copy must have nodes of its own and not share those of
    // the first document.
    EXPECT_NE(copy.root().find("a"), doc.root().find("a"));
    EXPECT_EQ(*copy.root().find("a")->as_string(), "x");
    toml::Document empty;
    EXPECT_EQ(empty.to_string(), "");
    EXPECT_EQ(empty.root().size(), 0u);
}

// Line and column count from 1, and columns count characters, not bytes.
struct ErrorCase {
    const char* text;
    const char* message_part;
    std::size_t line, column;
};

TEST(TomlRead, ErrorsSayWhatAndWhere) {
    // The first case shows the difference between characters and bytes: two Chinese characters of
    // three bytes each stand before the `x`, which is at column 10 but would be at 14 if bytes
    // were counted. In the last case the text has three characters, and column 4 points just past
    // its end.
    const ErrorCase cases[] = {
        {"a = 1\nb = \"\xE4\xB8\xAD\xE6\x96\x87\" x\n", "expected a line break or a comment after a value", 2, 10},
        {"[a]\n[a]\n", "table `a` is defined twice", 2, 1},
        {"a = {b = 1}\n[a.c]\n", "inline table", 2, 2},
        {"a = [1,,2]", "expected a value", 1, 8},
        {"a = 1\na = 2", "duplicate key `a`", 2, 1},
        {"a.b = 1\na.b.c = 2\n", "it is an integer", 2, 3},
        {"s = \"open\n", "unterminated string", 1, 5},
        {"x = 0x", "invalid integer", 1, 5},
        {"x = 012", "leading zeros", 1, 5},
        {"d = 2023-02-29", "day out of range", 1, 5},
        {"k = \"\\q\"", "invalid escape sequence \\q", 1, 6},
        {"k = 1 \xFF", "invalid UTF-8", 1, 7},
        {"# bell \x07\n", "control character", 1, 8},
        {"k = 'a\rb'", "line break", 1, 5},
        {"[[t]]\n[t]\n", "array of tables", 2, 1},
        {"k =", "expected a value, found the end of the text", 1, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = toml::parse(c.text);
        // The lines below read the error, which is present only if parsing failed.
        ASSERT_FALSE(r.ok());
        const toml::ParseError& e = r.error();
        EXPECT_NE(e.message.find(c.message_part), std::string::npos) << e.message;
        EXPECT_EQ(e.line, c.line);
        EXPECT_EQ(e.column, c.column);
    }
}

// Compares the complete rendered message, so the position, the quoted source line and the marker
// are all fixed to the column.
TEST(TomlRead, ErrorTextMarksTheFault) {
    auto r = toml::parse("name = \"\xE4\xB8\xAD\xE6\x96\x87\"\nsize = 12 px\n");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().to_string(),
              "line 2, column 11: expected a line break or a comment after a value, found 'p'\n"
              "  |\n"
              "2 | size = 12 px\n"
              "  |           ^\n");
    // Wide characters take two columns, so the marker still lines up.
    auto wide = toml::parse("\xE4\xB8\xAD = 1");
    ASSERT_FALSE(wide.ok());
    EXPECT_EQ(wide.error().column, 1u);
    auto after_wide = toml::parse("k = \"\xE4\xB8\xAD\" ?");
    ASSERT_FALSE(after_wide.ok());
    EXPECT_EQ(after_wide.error().column, 9u);
    // The `?` is the ninth character, but the one wide character before it shifts the marker a
    // further column. That makes nine columns of padding after the separator, where a count by
    // characters would give eight.
    EXPECT_NE(after_wide.error().to_string().find("\n  |          ^\n"), std::string::npos)
        << after_wide.error().to_string();
}

// The opening `a = [` takes 5 columns, the digits 5000 and the space one more, which puts the `2`
// at column 5007. The size limit below shows that the line is cropped and not printed in full.
TEST(TomlRead, LongLinesShowAWindowAroundTheFault) {
    std::string text = "a = [" + std::string(5000, '1') + " 2]";
    auto r = toml::parse(text);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().column, 5007u);
    std::string shown = r.error().to_string();
    EXPECT_LT(shown.size(), 500u);
    std::size_t line = shown.find("1 | ");
    std::size_t marker = shown.find('^');
    ASSERT_NE(line, std::string::npos);
    ASSERT_NE(marker, std::string::npos);
    // The marker sits under the '2' (the ellipsis is one column, three bytes).
    std::size_t two = shown.find('2', line);
    std::size_t line_start = line, marker_line = shown.rfind('\n', marker) + 1;
    // Both lines have a prefix of equal width, so offsets from the line starts can be compared.
    // The ellipsis takes two bytes more than it takes columns, which is why 2 is subtracted from
    // the position of the digit.
    EXPECT_EQ(marker - marker_line, two - line_start - 2);
}

// Tests the limit from both sides: nesting of exactly `max_nesting_depth` is accepted, one more is
// refused. The cap keeps hostile or broken input from exhausting the stack.
TEST(TomlRead, NestingIsCapped) {
    std::string ok = "a = " + std::string(toml::max_nesting_depth, '[') + std::string(toml::max_nesting_depth, ']');
    EXPECT_TRUE(toml::parse(ok).ok());
    // The brackets are never closed, so the message also shows that the depth is checked on the
    // way in, before the missing end is noticed.
    std::string deep = "a = " + std::string(100000, '[');
    auto r = toml::parse(deep);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().message.find("nested too deeply"), std::string::npos);
    std::string tables = "a = ";
    // The loop includes the limit itself and so opens one table more than is allowed.
    for (std::size_t i = 0; i <= toml::max_nesting_depth; ++i) tables += "{ b = ";
    EXPECT_NE(toml::parse(tables).error().message.find("nested too deeply"), std::string::npos);
    // Deep headers and dotted keys are not recursive and stay allowed.
    std::string header = "[a";
    for (int i = 0; i < 5000; ++i) header += ".a";
    EXPECT_TRUE(toml::parse(header + "]\nx = 1\n").ok());
}

}  // namespace
