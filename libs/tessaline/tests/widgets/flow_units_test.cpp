// Wrap units of text-field text, and picking a list element by a fraction.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaline/widgets/text_field/flow.hpp"

namespace tessaline::text_field::flow {
namespace {

// Cuts the text at the byte offsets that split_units reports, so the tables below can compare
// whole strings. substr takes a length, hence end minus start.
std::vector<std::string> units_of(const std::string& text) {
    std::vector<std::string> out;
    for (ByteRange r : split_units(text)) out.push_back(text.substr(r.start, r.end - r.start));
    return out;
}

TEST(WrapUnits, TableOfTexts) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> units;
    };
    // A flag is a pair of regional indicators, each four bytes in UTF-8. Pairs count from the
    // left, so three in a row give one flag and one left over.
    const std::string flag_de = "\U0001F1E9\U0001F1EA";
    const std::string flag_cn = "\U0001F1E8\U0001F1F3";
    // The broken-bytes literal is written in two pieces because b is a hex digit and would
    // otherwise be read as part of the \xFF escape.
    const std::vector<Case> cases = {
        {"empty", "", {}},
        {"two words", "hello world", {"hello ", "world"}},
        {"two Chinese characters", "你好", {"你", "好"}},
        {"Latin around Chinese", "ab中cd", {"ab", "中", "cd"}},
        {"twenty letters", "abcdefghijklmnopqrst", {"abcdefghijklmnop", "qrst"}},
        {"sixteen letters", "abcdefghijklmnop", {"abcdefghijklmnop"}},
        {"leading spaces", "  x", {"  ", "x"}},
        {"trailing spaces stay", "a  b ", {"a  ", "b "}},
        {"Chinese takes its space", "你 好", {"你 ", "好"}},
        {"ideographic space", "你\u3000好", {"你\u3000", "好"}},
        {"combining acute", "e\u0301", {"e\u0301"}},
        {"letter after a combining mark", "e\u0301x", {"e\u0301", "x"}},
        {"joined emoji", "\U0001F468\u200D\U0001F4BB", {"\U0001F468\u200D\U0001F4BB"}},
        {"skin tone", "\U0001F44D\U0001F3FD!", {"\U0001F44D\U0001F3FD", "!"}},
        {"variation selector", "\u2764\uFE0Fa", {"\u2764\uFE0F", "a"}},
        {"two regional indicators", flag_de, {flag_de}},
        {"four regional indicators", flag_de + flag_cn, {flag_de, flag_cn}},
        {"three regional indicators", flag_de + "\U0001F1E8", {flag_de, "\U0001F1E8"}},
        {"tag sequence", "\U0001F3F4\U000E0067\U000E0062\U000E007F", {"\U0001F3F4\U000E0067\U000E0062\U000E007F"}},
        {"broken bytes are characters", "a\xFF" "b", {"a", "\xFF", "b"}},
        {"line feed is white space", "ab\ncd", {"ab\n", "cd"}},
    };
    for (const Case& c : cases) EXPECT_EQ(units_of(c.text), c.units) << c.name;
}

// A line never starts with a comma, a stop, ！ or ？ or a closing bracket:
// they stay in the unit before them, so flex wrapping cannot move them alone.
TEST(WrapUnits, ClosingPunctuationNeverStartsAUnit) {
    struct Case {
        std::string text;
        std::vector<std::string> units;
    };
    // Several closers in a row all join the unit before them, even across a space. A closer that
    // opens the text has no such unit and stands alone.
    const std::vector<Case> cases = {
        {"你好。", {"你", "好。"}},
        {"好，吗？", {"好，", "吗？"}},
        {"一、二", {"一、", "二"}},
        {"真的！", {"真", "的！"}},
        {"（好）", {"（", "好）"}},
        {"「好」。", {"「", "好」。"}},
        {"《书》，", {"《", "书》，"}},
        {"等等……", {"等", "等……"}},
        {"ab。", {"ab。"}},
        {"好 。", {"好 。"}},
        {"。开头", {"。", "开", "头"}},
        {"“引”", {"“", "引”"}},
    };
    for (const Case& c : cases) EXPECT_EQ(units_of(c.text), c.units) << c.text;
}

// Checks the offsets themselves: each unit starts where the last ended, none is empty, and the
// last ends at the text's size. For "ab中cd", where 中 takes three bytes, `at` goes 0, 2, 5, 7.
TEST(WrapUnits, CoverTheTextWithoutGaps) {
    const std::vector<std::string> texts = {"hello world", "ab中cd", "  x  ", "e\u0301\u0301 ok", "a\xF0\x9F" "b"};
    for (const std::string& text : texts) {
        std::uint64_t at = 0;
        for (ByteRange r : split_units(text)) {
            EXPECT_EQ(r.start, at) << text;
            EXPECT_LT(r.start, r.end) << text;
            at = r.end;
        }
        EXPECT_EQ(at, text.size()) << text;
    }
}

TEST(WrapUnits, LongAsciiRunsBreakEverySixteen) {
    const std::string text(40, 'x');
    std::vector<std::uint64_t> ends;
    for (ByteRange r : split_units(text)) ends.push_back(r.end);
    EXPECT_EQ(ends, (std::vector<std::uint64_t>{16, 32, 40}));
}

TEST(PickByFraction, TableOfFractions) {
    const std::vector<int> four = {10, 20, 30, 40};
    struct Case {
        float t;
        int picked;
    };
    // The expected picks agree with rounding t x (count - 1): 0.2 x 3 = 0.6 gives index 1, 0.5 x 3
    // = 1.5 gives 2. Taking the floor of t x 4 would give 0 for 0.2. Values outside 0 to 1 clamp
    // to the ends, and NaN takes the first element.
    for (Case c : std::vector<Case>{{-1, 10}, {0, 10}, {0.2f, 20}, {0.5f, 30}, {0.9f, 40}, {1, 40}, {7, 40}, {NAN, 10}}) {
        const int* p = pick_by_fraction(four, c.t);
        // Stops the test here on null, since the next line reads through the pointer.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(*p, c.picked) << c.t;
    }
    // The list is a temporary that lives only to the end of the full expression, so the result is
    // read at once and not stored.
    EXPECT_EQ(*pick_by_fraction(std::vector<int>{5}, 0.7f), 5);
    EXPECT_EQ(pick_by_fraction(std::vector<int>{}, 0.5f), nullptr);
    EXPECT_EQ(fraction_index(3, INFINITY), 2u);
    EXPECT_EQ(fraction_index(3, -INFINITY), 0u);
}

}  // namespace
}  // namespace tessaline::text_field::flow
