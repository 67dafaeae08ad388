/*
 * Tests how the text of a theme becomes one JSON object with its ancestors merged in.
 * read_theme_document parses the text, follows "extends" through a resolver that maps an id to a
 * text, and lays each child over its parent. Table plays the resolver, so no files are needed.
 * Results are compared as compact text, which makes the order of keys part of the expectation.
 */
#include "veltrana-render/theme/document.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "veltrana-base/json/pointer.hpp"
#include "veltrana-base/json/writer.hpp"

namespace theme = veltrana::render::theme;
namespace json = veltrana::base::json;
using Kind = theme::ThemeError::Kind;

namespace {

// A resolver over a fixed table of theme texts.
struct Table {
    // The transparent comparison lets find take a string_view directly.
    std::map<std::string, std::string, std::less<>> texts;

    std::optional<std::string_view> operator()(std::string_view id) const {
        auto it = texts.find(id);
        if (it == texts.end()) return std::nullopt;
        // The view points into the stored string, so the table must outlive the call that reads
        // through it.
        return std::string_view(it->second);
    }
};

const std::string base_text = R"({"meta": {"id": "veltrana", "name": "base"}, "schema": 1, "a": {"x": 1, "y": [1, 2]}})";

std::string compact(const json::Content& v) { return json::to_string(v); }

}  // namespace

TEST(ThemeDocument, CommentsAndTrailingCommasReadAsTheObjectWithoutThem) {
    Table t{{{"veltrana", base_text}}};
    auto r = theme::read_theme_document("{\"meta\": {\"id\": \"veltrana\",}, // id\n \"b\": 2, /* c */\n}", t);
    ASSERT_TRUE(r) << r.error().display();
    EXPECT_EQ(compact(*r), R"({"meta":{"id":"veltrana"},"b":2})");
}

TEST(ThemeDocument, TheBaseThemeIsNotMergedWithAnything) {
    // The table is empty on purpose: looking up a parent would fail with UnknownBase, so success
    // shows that the id veltrana stops the search.
    Table t{};
    auto r = theme::read_theme_document(base_text, t);
    ASSERT_TRUE(r) << r.error().display();
    EXPECT_EQ(compact(*r), R"({"meta":{"id":"veltrana","name":"base"},"schema":1,"a":{"x":1,"y":[1,2]}})");
}

TEST(ThemeDocument, AChildMergesOverItsParentKeyByKey) {
    // Objects merge at each depth: x is inherited from the parent, while the array y is replaced
    // as a whole. Null is a value like others and does not delete the key. Inherited keys keep the
    // parent's order and new ones such as c come last; "extends" itself is dropped.
    Table t{{{"veltrana", base_text}}};
    auto r = theme::read_theme_document(
        R"({"extends": "veltrana", "meta": {"id": "kid"}, "a": {"y": [3], "z": null}, "c": true})", t);
    ASSERT_TRUE(r) << r.error().display();
    EXPECT_EQ(compact(*r), R"({"meta":{"id":"kid","name":"base"},"schema":1,"a":{"x":1,"y":[3],"z":null},"c":true})");
    // Without "extends" the parent is the base theme.
    auto implicit = theme::read_theme_document(R"({"meta": {"id": "kid"}, "a": null})", t);
    ASSERT_TRUE(implicit);
    EXPECT_EQ(compact(*implicit), R"({"meta":{"id":"kid","name":"base"},"schema":1,"a":null})");
}

TEST(ThemeDocument, MergeJsonTable) {
    // Merging needs an object on both sides. In the last two rows one side is not, and the child
    // replaces the parent entirely.
    const struct {
        std::string_view parent, child, merged;
    } cases[] = {
        {R"({"a":{"b":1,"c":2}})", R"({"a":{"c":3}})", R"({"a":{"b":1,"c":3}})"},
        {R"({"a":[1,2]})", R"({"a":[3]})", R"({"a":[3]})"},
        {R"({"a":{"b":1}})", R"({"a":null})", R"({"a":null})"},
        {R"({"a":1})", R"({"b":2})", R"({"a":1,"b":2})"},
        {R"({"a":1})", R"([1])", R"([1])"},
        {R"(5)", R"({"a":1})", R"({"a":1})"},
    };
    for (const auto& c : cases) {
        auto merged = theme::merge_json(*json::parse(c.parent), *json::parse(c.child));
        EXPECT_EQ(compact(merged), c.merged) << c.parent << " + " << c.child;
    }
}

TEST(ThemeDocument, RepeatedKeysKeepTheLastWritten) {
    auto r = theme::parse_theme_text(R"({"a": 1, "b": {"c": 1, "c": 2}, "a": 3})");
    ASSERT_TRUE(r);
    // The last value wins but the key stays where it was first written, so a comes before b.
    EXPECT_EQ(compact(*r), R"({"a":3,"b":{"c":2}})");
}

TEST(ThemeDocument, ExtendsChainsAndTheirFailures) {
    // A chain of ancestors: each "tN" extends the next, the last the base theme.
    auto chain = [](int ancestors) {
        Table t{{{"veltrana", base_text}}};
        // The base theme counts as an ancestor, so chain(4) adds t1, t2 and t3 and lets t3 extend
        // veltrana. chain(1) holds the base theme alone.
        for (int i = 1; i < ancestors; ++i) {
            std::string parent = i + 1 < ancestors ? "t" + std::to_string(i + 1) : "veltrana";
            t.texts["t" + std::to_string(i)] =
                R"({"extends": ")" + parent + R"(", "meta": {"id": "t)" + std::to_string(i) + R"("}})";
        }
        return t;
    };
    // Four ancestors are allowed and the error names the fifth. The loop fits the same count: x,
    // y, x, y, x, so it is reported at x as too deep. An "extends" that is not a string is shown
    // as JSON in the message. A parent that fails to parse gives the same kind of error as the
    // theme's own text, with the position inside the parent.
    const struct {
        const char* name;
        Table table;
        std::string text;
        std::optional<Kind> kind;
        std::string display;
    } cases[] = {
        {"four ancestors", chain(4), R"({"extends": "t1", "meta": {"id": "me"}})", std::nullopt, ""},
        {"five ancestors", chain(5), R"({"extends": "t1", "meta": {"id": "me"}})", Kind::TooDeep,
         "theme inheritance too deep at veltrana"},
        {"a loop", Table{{{"x", R"({"extends": "y"})"}, {"y", R"({"extends": "x"})"}}}, R"({"extends": "x"})",
         Kind::TooDeep, "theme inheritance too deep at x"},
        {"extends 5", chain(1), R"({"extends": 5})", Kind::UnknownBase, "unknown base theme 5"},
        {"extends an object", chain(1), R"({"extends": {"a": [1]}})", Kind::UnknownBase,
         R"(unknown base theme {"a":[1]})"},
        {"a user theme", chain(1), R"({"extends": "my-theme"})", Kind::UnknownBase, "unknown base theme my-theme"},
        {"no base theme", Table{}, R"({"meta": {"id": "me"}})", Kind::UnknownBase, "unknown base theme veltrana"},
        {"not JSON", chain(1), R"({"a": })", Kind::Parse, "invalid theme file: expected value at line 1 column 7"},
        {"broken parent", Table{{{"veltrana", "[1,"}}}, "{}", Kind::Parse,
         "invalid theme file: EOF while parsing a value at line 1 column 3"},
    };
    for (const auto& c : cases) {
        auto r = theme::read_theme_document(c.text, c.table);
        if (!c.kind) {
            ASSERT_TRUE(r) << c.name << ": " << r.error().display();
            EXPECT_EQ(*json::pointer(*r, "/meta/id")->as_string(), "me") << c.name;
            // The merged result must not carry "extends" any more, and its id must be the child's,
            // not that of an ancestor.
            EXPECT_EQ(json::pointer(*r, "/extends"), nullptr) << c.name;
            continue;
        }
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error().kind, *c.kind) << c.name;
        EXPECT_EQ(r.error().display(), c.display) << c.name;
    }
}

TEST(ThemeDocument, ParentThemeIdIsTheStringOfTheTopLevelExtends) {
    EXPECT_EQ(theme::parent_theme_id("// c\n{\"extends\": \"sakura\",}"), "sakura");
    // This lookup reports no errors: a value of another type, a nested key and text that does not
    // parse all give an empty result.
    EXPECT_EQ(theme::parent_theme_id(R"({"extends": 5})"), std::nullopt);
    EXPECT_EQ(theme::parent_theme_id(R"({"meta": {"extends": "x"}})"), std::nullopt);
    EXPECT_EQ(theme::parent_theme_id("{"), std::nullopt);
}

TEST(ThemeDocument, ErrorDisplayTexts) {
    EXPECT_EQ(theme::ThemeError::read("No such file").display(), "cannot read theme file: No such file");
    EXPECT_EQ(theme::ThemeError::parse_error(json::Error("bad", {2, 3})).display(),
              "invalid theme file: bad at line 2 column 3");
}
