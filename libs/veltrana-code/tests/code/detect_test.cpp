#include "veltrana-code/detect.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace {

struct Case {
    std::string_view name;
    std::string_view text;
    bool code;
};

TEST(LooksLikeCode, DecidesByLinesIndentAndPunctuation) {
    const Case cases[] = {
        {"empty text", "", false},
        {"one line of braces and semicolons", "{ a; b; c; } {}", false},
        {"one line ended by a line feed", "int x = 1; { } ;\n", false},
        {"two lines with three semicolons", "a = 1;\nb = 2; c = 3;", true},
        {"two lines with only two marks", "a = 1;\nb = {", false},
        {"second line begins with a tab", "if x:\n\treturn", true},
        {"second line begins with two spaces", "if x:\n  return", true},
        {"one leading space is no indent", "hello\n world", false},
        {"one-space indent decided by the count", "a;\n b; c;", true},
        {"final line feed adds no line", "a {\n}\n", false},
        {"crlf lines like lf lines", "x;\r\ny;\r\nz;\r\n", true},
        {"crlf and an indented second line", "def f():\r\n    pass\r\n", true},
        {"plain prose over two lines", "Dear Ann,\nsee you soon.", false},
        {"only a line feed", "\n", false},
        {"two empty lines", "\n\n", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(veltrana::code::looks_like_code(c.text), c.code) << c.name;
    }
}

}  // namespace
