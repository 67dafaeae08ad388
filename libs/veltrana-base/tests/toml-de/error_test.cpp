#include "veltrana-base/toml/de.hpp"

#include <gtest/gtest.h>

namespace toml = veltrana::base::toml;
namespace de = veltrana::base::toml::de;

namespace {

// The error of reading `section`.`key` with `Reader`, as the section readers decorate it.
template <auto Reader>
de::Error error_of(const toml::Document& doc, std::string_view section, std::string_view key) {
    const toml::Node& v = *doc.root().find(section)->find(key);
    auto r = Reader(v);
    EXPECT_FALSE(r.ok());
    return r.ok() ? de::Error() : std::move(r).error().with_key(key).with_key(section);
}

TEST(TomlDeError, RenderPointsAtTheValue) {
    std::string far_down = "\r\n";
    for (int i = 0; i < 9; ++i) far_down += "\n";
    far_down += "[\"名 字\"]\r\n\"键\" = \"长长\"  # note\r\n";
    struct Case {
        std::string text;
        const char* section;
        const char* key;
        de::Error (*read)(const toml::Document&, std::string_view, std::string_view);
        const char* shown;
    };
    const Case cases[] = {
        {"[general]\n# comment\npage_size = \"x\"\n", "general", "page_size", error_of<de::read_u32>,
         "TOML parse error at line 3, column 13\n"
         "  |\n"
         "3 | page_size = \"x\"\n"
         "  |             ^^^\n"
         "invalid type: string \"x\", expected u32\n"
         "in `general.page_size`"},
        // Columns count characters, CR LF ends a line, non-bare keys are quoted.
        {far_down, "名 字", "键", error_of<de::read_char>,
         "TOML parse error at line 12, column 7\n"
         "   |\n"
         "12 | \"键\" = \"长长\"  # note\n"
         "   |       ^^^^\n"
         "invalid value: string \"长长\", expected a character\n"
         "in `\"名 字\".\"键\"`"},
    };
    for (const auto& c : cases) {
        auto doc = toml::parse(c.text);
        ASSERT_TRUE(doc.ok()) << c.text;
        EXPECT_EQ(c.read(*doc, c.section, c.key).render(c.text), c.shown);
    }
}

TEST(TomlDeError, KeyPathSpanAndPlainText) {
    de::Error e("boom");
    EXPECT_EQ(e.to_string(), "boom");
    EXPECT_EQ(e.render("anything"), "boom");
    e.with_key("b").with_key("a").with_key("q\"\t").with_key("");
    EXPECT_EQ(e.key_path(), "\"\".\"q\\\"\\t\".a.b");
    e.with_span({2, 3}).with_span({0, 1});
    EXPECT_EQ(e.span(), (toml::Span{2, 3}));
    EXPECT_EQ(e.to_string(), "boom\nin `\"\".\"q\\\"\\t\".a.b`");
    // A span beyond the text shows no context rather than reading past it.
    EXPECT_EQ(de::Error("late", toml::Span{50, 60}).render("short"), "late");
    // An empty span at the end of the text still gets one marker.
    EXPECT_EQ(de::Error("end", toml::Span{5, 5}).render("a = 1"),
              "TOML parse error at line 1, column 6\n"
              "  |\n"
              "1 | a = 1\n"
              "  |      ^\n"
              "end");
}

TEST(TomlDeError, ParseErrorsRenderTheSameWay) {
    const std::string text = "a = 1\nb = [1,\n";
    auto doc = toml::parse(text);
    ASSERT_FALSE(doc.ok());
    const toml::ParseError& p = doc.error();
    de::Error e = de::from_parse_error(p);
    EXPECT_EQ(e.message(), p.message);
    EXPECT_EQ(e.span(), p.span);
    const std::string shown = e.render(text);
    EXPECT_EQ(shown.rfind("TOML parse error at line " + std::to_string(p.line) + ", column " + std::to_string(p.column) + "\n", 0), 0u)
        << shown;
    EXPECT_NE(shown.find(p.source_line), std::string::npos);
    EXPECT_EQ(shown.substr(shown.size() - p.message.size()), p.message);
}

}  // namespace
