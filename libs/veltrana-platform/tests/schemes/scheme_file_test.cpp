/*
 * Feeds TOML text from string literals to three readers and checks what they give back, so no
 * scheme file on disk is needed. Good input is checked field by field through the returned value.
 * Bad input is checked for its exact message, its key path and the place printed for it. The table
 * of failing cases goes through one helper that picks the reader and turns its result into plain
 * strings.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "veltrana-platform/scheme_file.hpp"

namespace veltrana::platform::scheme_file {
namespace {

using ::testing::HasSubstr;

// Empty text is valid input, not an error. type stays empty, table falls back to a file name, both
// flags start as true, and code_length has no value at all.
TEST(SchemeFile, EmptyFileReadsAsDefaultsWithEveryReader) {
    auto sp = parse_shuangpin("");
    auto aux = parse_aux("");
    auto code = parse_code("");
    ASSERT_TRUE(sp.ok() && aux.ok() && code.ok());
    EXPECT_EQ(sp->type, "");
    EXPECT_TRUE(sp->initials.empty() && sp->finals.empty() && sp->zero.empty());
    EXPECT_EQ(aux->table, "table.tsv");
    EXPECT_TRUE(aux->words.empty());
    EXPECT_EQ(code->table, "table.tsv");
    EXPECT_TRUE(code->auto_commit);
    EXPECT_TRUE(code->top);
    EXPECT_FALSE(code->code_length.has_value());
    EXPECT_EQ(code->meta, SchemeMeta{});
}

// A reader passes over keys that belong to another kind. The shuangpin text carries table and
// words, and the code text carries initials = 5, which the shuangpin reader rejects further down.
TEST(SchemeFile, ReadsEachKindsKeysAndTheDescriptiveOnes) {
    auto sp = parse_shuangpin(R"(
type = "shuangpin"
name = " 我的 "
base = "XiaoHe"
author = "me"
license = "MIT"
table = "ignored.tsv"
words = { 2 = "AaBa" }
[initials]
v = "zh"
[finals]
x = "iu"
y = ["ua", "ia"]
[zero]
a = "aa"
)");
    ASSERT_TRUE(sp.ok()) << sp.error().render();
    EXPECT_EQ(sp->name, " 我的 ");  // kept as written
    EXPECT_EQ(sp->base, "XiaoHe");
    EXPECT_EQ(sp->initials.at("v"), "zh");
    // A final may be one string or a list of them; texts() gives a list for both forms.
    EXPECT_EQ(sp->finals.at("x").texts(), std::vector<std::string>{"iu"});
    EXPECT_EQ(sp->finals.at("y").texts(), (std::vector<std::string>{"ua", "ia"}));
    EXPECT_EQ(sp->zero.at("a").texts(), std::vector<std::string>{"aa"});
    EXPECT_EQ(sp->meta.author, "me");
    EXPECT_EQ(sp->meta.license, "MIT");

    auto code = parse_code("type = \"code\"\ncode_length = 0\nauto_commit = false\nphrase_rule = \"wubi86\"\n"
                           "initials = 5\nextra = { a = [1, 2] }\n");
    ASSERT_TRUE(code.ok()) << code.error().render();
    EXPECT_EQ(code->code_length, std::optional<std::size_t>(0));  // present, even as 0
    EXPECT_FALSE(code->auto_commit);
    EXPECT_EQ(code->phrase_rule, "wubi86");

    // The key "+3" needs its quotes, because a bare TOML key cannot contain a plus sign.
    auto aux = parse_aux("type = \"aux\"\ntable = \"t.vt\"\n[words]\n2 = \"AaBa\"\n\"+3\" = \"AaBaCa\"\n");
    ASSERT_TRUE(aux.ok());
    EXPECT_EQ(aux->table, "t.vt");
    EXPECT_EQ(aux->words.size(), 2u);
}

enum class Reader { Shuangpin, Aux, Code };

struct FailCase {
    const char* what;
    Reader reader;
    const char* text;
    const char* message;
    const char* path;
};

// Gives "(read)" and leaves path untouched when the text parses, so a case that wrongly succeeds
// shows up as a message mismatch.
std::string fail_message(Reader reader, const char* text, std::string* path) {
    // The auto parameter lets one body take the result of whichever reader ran.
    auto grab = [&](auto r) {
        if (r.ok()) return std::string("(read)");
        *path = r.error().error.key_path();
        return r.error().error.message();
    };
    switch (reader) {
        case Reader::Shuangpin: return grab(parse_shuangpin(text));
        case Reader::Aux: return grab(parse_aux(text));
        case Reader::Code: break;
    }
    return grab(parse_code(text));
}

TEST(SchemeFile, WrongKindsOfValuesFailTheWholeFile) {
    // Messages are compared whole. The path goes down to the entry at fault, as in finals.x or
    // words.2, but stops at initials when that value is not a table.
    const FailCase cases[] = {
        {"author a number", Reader::Code, "author = 5", "invalid type: integer `5`, expected a string", "author"},
        {"negative code_length", Reader::Code, "code_length = -1", "invalid value: integer `-1`, expected usize",
         "code_length"},
        {"fractional code_length", Reader::Code, "code_length = 2.5",
         "invalid type: floating point `2.5`, expected usize", "code_length"},
        {"auto_commit as text", Reader::Code, "auto_commit = \"true\"",
         "invalid type: string \"true\", expected a boolean", "auto_commit"},
        {"a final that is a number", Reader::Shuangpin, "finals = { x = 3 }",
         "data did not match any variant of untagged enum OneOrMany", "finals.x"},
        {"an initial that is a list", Reader::Shuangpin, "initials = { v = [\"zh\"] }",
         "invalid type: sequence, expected a string", "initials.v"},
        {"initials not a table", Reader::Shuangpin, "initials = 5", "invalid type: integer `5`, expected a map",
         "initials"},
        {"a word rule that is a number", Reader::Aux, "words = { 2 = 1 }",
         "invalid type: integer `1`, expected a string", "words.2"},
        {"table a number", Reader::Aux, "table = 1", "invalid type: integer `1`, expected a string", "table"},
    };
    for (const auto& c : cases) {
        std::string path;
        // This call also fills path, so it has to come before the path check.
        EXPECT_EQ(fail_message(c.reader, c.text, &path), c.message) << c.what;
        EXPECT_EQ(path, c.path) << c.what;
    }
}

TEST(SchemeFile, ErrorsShowWhereTheyAre) {
    auto bad = parse_code("name = \"x\"\nauthor = 5\n");
    ASSERT_FALSE(bad.ok());
    // The 5 is the tenth character of its line: six for author, then a space, the equals sign and
    // another space.
    EXPECT_EQ(bad.error().one_line(), "line 2, column 10: invalid type: integer `5`, expected a string in `author`");
    EXPECT_THAT(bad.error().render(), HasSubstr("2 | author = 5"));

    auto syntax = parse_aux("type = \n");
    ASSERT_FALSE(syntax.ok());
    // For a syntax error only the line is fixed here, not the column or the wording.
    EXPECT_THAT(syntax.error().one_line(), HasSubstr("line 1"));
}

}  // namespace
}  // namespace veltrana::platform::scheme_file
