/*
 * Parses JSON text into a Content tree and checks what the tree keeps: repeated keys, the written
 * form of numbers, and positions. Failures are compared as whole strings, message and position
 * together, through one helper that turns a parse result into text. The rest covers the two
 * options that shape a parse, comments and the nesting limit, and how an error prints with and
 * without a position.
 */
#include "veltrana-base/json/content.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace json = veltrana::base::json;
using Kind = json::Content::Kind;

namespace {

// A successful parse gives the word "accepted", so a case that should fail shows up as a plain
// mismatch and error() is not called on a result that holds a value.
std::string error_of(std::string_view text, json::ParseOptions options = {}) {
    auto r = json::parse(text, options);
    return r ? std::string("accepted") : r.error().to_string();
}

}  // namespace

TEST(JsonParse, KeepsWhatAStrictReaderNeeds) {
    auto r = json::parse(R"({"a": [1, "x"], "b": -2, "c": 1.0, "d": 1e2, "e": 18446744073709551616,
 "f": -0, "g": 18446744073709551615, "a": null, "h": true})");
    ASSERT_TRUE(r) << r.error().to_string();
    const json::Content& c = *r;
    // Nine, because "a" counts twice. This is an ASSERT since the lines below index into the list.
    ASSERT_EQ(c.members().size(), 9u);
    // Repeated keys stay, in written order; find() gives the first.
    EXPECT_EQ(c.members()[7].key, "a");
    EXPECT_TRUE(c.members()[7].value.is_null());
    EXPECT_TRUE(c.find("a")->is_array());
    EXPECT_EQ(*c.find("b")->as_signed(), -2);
    // The second field of Float tells whether the number was written with a fraction or an
    // exponent, so a reader of integers can refuse 1.0 and 1e2 although their values are whole.
    EXPECT_EQ(*c.find("c")->as_float(), (json::Float{1.0, true}));
    EXPECT_EQ(*c.find("d")->as_float(), (json::Float{100.0, true}));
    // Beyond u64: the nearest double, marked as written without fraction.
    EXPECT_EQ(*c.find("e")->as_float(), (json::Float{18446744073709551616.0, false}));
    // serde_json keeps "-0" as a float.
    const json::Float* minus_zero = c.find("f")->as_float();
    ASSERT_NE(minus_zero, nullptr);
    // -0.0 == 0.0 holds in floating point, so comparing values would not notice a lost sign.
    EXPECT_TRUE(std::signbit(minus_zero->value));
    EXPECT_EQ(*c.find("g")->as_unsigned(), 18446744073709551615u);
    EXPECT_EQ(*c.find("h")->as_bool(), true);
    EXPECT_EQ(c.find("zz"), nullptr);
}

TEST(JsonParse, PositionsAsSerdeJsonCounts) {
    auto r = json::parse("{\"ab\": [12, \"x\"],\n  \"c\": {}}");
    ASSERT_TRUE(r);
    const json::Content& root = *r;
    EXPECT_EQ(root.position(), (json::Position{1, 0}));  // before the bracket
    EXPECT_EQ(root.end(), (json::Position{2, 10}));
    // Counting in `{"ab": [12, "x"],` from 1, the key's closing quote is column 5. The bracket is
    // column 8, and a container's position is the column before it, 7, while its end is the
    // closing bracket, 16. Numbers and strings are placed at their last character: 2 at column 10
    // and the closing quote of "x" at 15.
    const json::Member& ab = root.members()[0];
    EXPECT_EQ(ab.key_position, (json::Position{1, 5}));
    EXPECT_EQ(ab.value.position(), (json::Position{1, 7}));
    EXPECT_EQ(ab.value.end(), (json::Position{1, 16}));
    EXPECT_EQ(ab.value.items()[0].position(), (json::Position{1, 10}));  // the number's last digit
    EXPECT_EQ(ab.value.items()[1].position(), (json::Position{1, 15}));
    EXPECT_EQ(root.members()[1].value.position(), (json::Position{2, 7}));
    EXPECT_EQ(error_of("[12]\n7"), "trailing characters at line 2 column 1");
    auto number = json::parse(" 42");
    ASSERT_TRUE(number);
    EXPECT_EQ(number->position(), (json::Position{1, 3}));
}

TEST(JsonParse, ErrorsInSerdeJsonWords) {
    struct Case {
        // A std::string, since two cases hold a NUL byte. Together with the s suffix it keeps the
        // length, where a const char* would end at the NUL.
        std::string text;
        const char* error;
    };
    using namespace std::string_literals;
    // Where input runs out, the column is that of the last character read, hence 0 for empty text
    // and 3 for `[1,`. An unexpected character is reported at its own column, as the `]` of `[1,]`
    // at 4. An out-of-range number is reported at its last digit: `[1` and 400 zeros make column
    // 402, before the bracket at 403.
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"  \n ", "EOF while parsing a value at line 2 column 1"},
        {"[", "EOF while parsing a list at line 1 column 1"},
        {"[1", "EOF while parsing a list at line 1 column 2"},
        {"[1,", "EOF while parsing a value at line 1 column 3"},
        {"{", "EOF while parsing an object at line 1 column 1"},
        {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
        {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
        {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"[,1]", "expected value at line 1 column 2"},
        {"[1 true]", "expected `,` or `]` at line 1 column 4"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"{true:1}", "key must be a string at line 1 column 2"},
        {"{\"a\":1, 2:1}", "key must be a string at line 1 column 9"},
        {"{\"a\": ]", "expected value at line 1 column 7"},
        {"[1, \n ]", "trailing comma at line 2 column 2"},
        {"x", "expected value at line 1 column 1"},
        {"nul", "expected ident at line 1 column 3"},
        {"-", "invalid number at line 1 column 1"},
        {"01", "trailing characters at line 1 column 2"},
        {"1e400", "number out of range at line 1 column 5"},
        {"[1" + std::string(400, '0') + "]", "number out of range at line 1 column 402"},
        {"1 x", "trailing characters at line 1 column 3"},
        {"{} \"more\"", "trailing characters at line 1 column 4"},
        {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"\\x\"", "invalid escape at line 1 column 3"},
        {"\"\\u12\"", "invalid escape at line 1 column 6"},
        {"\"\\ud800\"", "lone leading surrogate in hex escape at line 1 column 8"},
        {"[\"\xff\"]", "invalid unicode code point at line 1 column 3"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        // nlohmann reads a NUL as the end of input; it must not end ours.
        {"1\0"s, "trailing characters at line 1 column 2"},
        {"\"a\0\""s, "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"/**/1", "expected value at line 1 column 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.text;
}

TEST(JsonParse, CommentsOnlyWhenAllowed) {
    const json::ParseOptions comments{.allow_comments = true};
    const char* text = "// theme\n{ /* size */ \"a\": 1 // one\n}\n";
    EXPECT_EQ(error_of(text), "expected value at line 1 column 1");
    auto r = json::parse(text, comments);
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(*r->find("a")->as_unsigned(), 1u);
    // Bytes inside a comment must be valid UTF-8 too, although the text is thrown away.
    EXPECT_EQ(error_of("/* \xff */ 1", comments), "invalid unicode code point at line 1 column 4");
    EXPECT_EQ(error_of("/* open", comments), "invalid comment at line 1 column 7");
}

TEST(JsonParse, NestingLimit) {
    auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(json::parse(nested(json::max_depth)));
    // Depth max_depth itself still parses. The error comes at the first bracket beyond it, the
    // 129th, so the limit is 128.
    EXPECT_EQ(error_of(nested(json::max_depth + 1)), "recursion limit exceeded at line 1 column 129");
    std::string objects;
    // The loop runs max_depth + 1 times, 129 in all, and adds 5 characters a turn. The 129th brace
    // therefore stands at 128 * 5 + 1 = 641. Parsing stops there, so the missing closing braces
    // play no part.
    for (std::size_t i = 0; i <= json::max_depth; ++i) objects += "{\"a\":";
    EXPECT_EQ(error_of(objects + "1"), "recursion limit exceeded at line 1 column 641");
}

TEST(JsonError, ToString) {
    EXPECT_EQ(json::Error("missing field `x`", {3, 7}).to_string(), "missing field `x` at line 3 column 7");
    EXPECT_EQ(json::Error("missing field `x`").to_string(), "missing field `x`");
}
