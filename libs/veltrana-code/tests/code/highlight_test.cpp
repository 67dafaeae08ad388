#include "veltrana-code/highlight.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using veltrana::code::HighlightKind;
using veltrana::code::HighlightSpan;
using veltrana::code::highlight::spans;

constexpr HighlightKind K = HighlightKind::Keyword;
constexpr HighlightKind S = HighlightKind::String;
constexpr HighlightKind C = HighlightKind::Comment;
constexpr HighlightKind N = HighlightKind::Number;

struct Case {
    std::string_view name;
    std::string_view text;
    std::vector<HighlightSpan> want;
};

TEST(HighlightSpans, WorkedCases) {
    const std::vector<Case> cases = {
        {"empty text", "", {}},
        {"keywords are case-sensitive and whole words", "if For None ifx", {{0, 2, K}, {7, 11, K}}},
        {"digit inside a word", "x1", {}},
        {"number after a dot", "x.1", {{2, 3, N}}},
        {"number runs over letters", "1abc", {{0, 4, N}}},
        {"number forms", "3.14f 0x1F 1e10 1..2", {{0, 5, N}, {6, 10, N}, {11, 15, N}, {16, 20, N}}},
        {"url has a comment from the slashes", "see http://a.b/c\nx", {{9, 16, C}}},
        {"hash inside a word", "a#b", {}},
        {"hash at start of a line", "x\n# note", {{2, 8, C}}},
        {"hash at start of text", "#x", {{0, 2, C}}},
        {"two hyphens and a space", "-- sql", {{0, 6, C}}},
        {"two hyphens without a space", "--x", {}},
        {"two hyphens at the end", "a --", {}},
        {"line comment keeps the carriage return", "// a\r\nb", {{0, 5, C}}},
        {"unclosed block comment", "a /* b\nc", {{2, 8, C}}},
        {"block comment", "/* x */ if", {{0, 7, C}, {8, 10, K}}},
        {"slash star slash does not close", "/*/ x */", {{0, 8, C}}},
        {"escaped quote stays inside", R"("a\"b" c)", {{0, 6, S}}},
        {"string broken by a line end", "\"if\nelse", {{1, 3, K}, {4, 8, K}}},
        {"backslash before line end leaves it open", "'a\\\nb'", {}},
        {"backslash at the very end", "'a\\", {}},
        {"quote as last byte", "x '", {}},
        {"backquote spans lines", "`a\nb` if", {{0, 5, S}, {6, 8, K}}},
        {"single-quoted", "'x' 2", {{0, 3, S}, {4, 5, N}}},
        {"non-ascii text only", "中文字", {}},
        {"keyword after non-ascii", "中if", {{3, 5, K}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(spans(c.text), c.want) << c.name;
    }
}

TEST(HighlightSpans, SpansAreOrderedAndDisjointOnMixedCode) {
    std::string text = "fn main() {\n  let s = \"hi\"; // greet\n  /* n */ return 42;\n}\n";
    auto got = spans(text);
    ASSERT_FALSE(got.empty());
    for (std::size_t i = 1; i < got.size(); ++i) EXPECT_LE(got[i - 1].end, got[i].start);
    EXPECT_EQ(text.substr(got.front().start, got.front().end - got.front().start), "fn");
}

TEST(HighlightKeywords, TableHasEveryListedWord) {
    for (std::string_view w : {"abstract", "yield", "None", "Err", "typeof", "elif", "self"}) {
        EXPECT_TRUE(veltrana::code::highlight::is_keyword(w)) << w;
    }
    for (std::string_view w : {"If", "none_", "", "err"}) EXPECT_FALSE(veltrana::code::highlight::is_keyword(w)) << w;
}

}  // namespace
