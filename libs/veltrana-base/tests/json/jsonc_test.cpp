/*
 * Strips comments and trailing commas from JSONC text, and follows pointer paths into parsed
 * documents. A table first compares stripped texts byte for byte. The stripped text then goes to
 * the strict parser, which must accept it and report errors at their place in the source text. The
 * pointer test parses one document and asks it for paths that exist and paths that do not.
 */
#include "veltrana-base/json/jsonc.hpp"
#include "veltrana-base/json/pointer.hpp"

#include <gtest/gtest.h>

#include <string>

namespace json = veltrana::base::json;

TEST(StripJsonc, BlanksCommentsAndTrailingCommasInPlace) {
    struct Case {
        std::string_view in;
        std::string_view out;
    };
    const Case cases[] = {
        // The last member followed by a comma, a line comment and a line feed.
        {"{\"a\": 1, // last\n}", "{\"a\": 1  " "       \n}"},
        {"[1, 2 /* two */]", "[1, 2          ]"},
        {"{\"a\": \"// not /* a comment\"}", "{\"a\": \"// not /* a comment\"}"},
        {R"({"a": "q\"//x"})", R"({"a": "q\"//x"})"},
        // A comma before a complete block comment and `]` goes; an unclosed
        // block comment keeps it.
        {"[1, /* c */ ]", "[1          ]"},
        {"[1, /* open ]", "[1,          "},
        // "/*/" does not close itself; "/**/" is a whole comment.
        {"/*/ x */1", "        1"},
        {"/**/1", "    1"},
        // Line breaks inside comments stay, so later lines keep their numbers.
        {"/* a\r\nb */ 1", "    \r\n     1"},
        {"1 // end", "1       "},
        {"[1,\n// no line feed", "[1,\n               "},
        {"[1,\t\r\n]", "[1 \t\r\n]"},
        {"[1, 2]", "[1, 2]"},
        {"\"open // x", "\"open // x"},
        {"a / b", "a / b"},
        {"/", "/"},
    };
    for (const auto& c : cases) {
        std::string got = json::strip_jsonc(c.in);
        // Equal length is what keeps columns valid after stripping: a removed byte becomes a space
        // and does not close the gap.
        EXPECT_EQ(got.size(), c.in.size()) << c.in;
        EXPECT_EQ(got, c.out) << c.in;
    }
}

TEST(StripJsonc, TheNormalisedTextReadsAsStrictJson) {
    // Covers a comma before `]`, before `}` and before a line break with `}`. The comma after the
    // list has a member behind its comment and must stay.
    auto r = json::parse(json::strip_jsonc("{\n  \"a\": [1, 2,], // list\n  \"b\": {\"c\": true,},\n}"));
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(r->find("a")->items().size(), 2u);
    EXPECT_TRUE(*r->find("b")->find("c")->as_bool());
}

TEST(StripJsonc, ErrorsAfterACommentKeepTheirLineAndColumn) {
    auto r = json::parse(json::strip_jsonc("{ /* one\n two */ \"a\": x }"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().line, 2u);
    EXPECT_EQ(r.error().column, 14u);
}

TEST(JsonPointer, FindsMembersAndElements) {
    auto doc = json::parse(R"({"meta": {"id": "x"}, "a/b": 1, "m~n": 2, "list": [10, 20], "": 3})");
    ASSERT_TRUE(doc);
    // The empty path is the root, while "/" names the member with the empty key. In a key, `~1`
    // stands for `/` and `~0` for `~`; `~2` is no escape. An index with a leading zero, "-" or a
    // step into a string finds nothing.
    const struct {
        std::string_view path;
        bool found;
    } cases[] = {
        {"", true},          {"/meta/id", true}, {"/a~1b", true}, {"/m~0n", true},  {"/list/1", true},
        {"/", true},         {"/list/2", false}, {"/list/01", false}, {"/list/-", false}, {"/meta/id/x", false},
        {"meta", false},     {"/nope", false},   {"/m~2n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(json::pointer(*doc, c.path) != nullptr, c.found) << c.path;
    EXPECT_EQ(*json::pointer(*doc, "/meta/id")->as_string(), "x");
    EXPECT_EQ(*json::pointer(*doc, "/list/1")->as_unsigned(), 20u);
}
