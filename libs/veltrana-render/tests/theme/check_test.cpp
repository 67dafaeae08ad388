/*
 * Tests two separate checks on a theme that has already been read. check_references returns a list
 * of messages, one for each name that leads nowhere, prefixed with the place it was found.
 * check_components returns one error or nothing, and refuses components that contain themselves,
 * nest too deep or expand to too many nodes. The cases start from clean_theme or chain_of and
 * change what they are about, so a new reference field in the theme may also need a valid value in
 * clean_theme.
 */
#include "veltrana-render/theme/check.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace theme = veltrana::render::theme;
namespace json = veltrana::base::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

theme::NodeSpec node(std::string_view text) {
    auto value = json::parse(text);
    EXPECT_TRUE(value) << text;
    auto read = theme::read_node(*value);
    EXPECT_TRUE(read) << read.error().to_string();
    return *read;
}

// A theme whose variables, styles and panel and status colours all exist,
// so each case shows only its own problem.
theme::ThemeFile clean_theme() {
    theme::ThemeFile t;
    // The variable v and the style s are the names that the trees in the tests can use without
    // causing a problem.
    t.variables.emplace("v", theme::Adaptive<theme::Color>::plain(theme::Color(1)));
    t.text.styles.emplace("s", theme::StyleSpec{});
    t.status.font.value = std::string("s");
    auto lit = theme::ColorRef::literal(theme::Color(2));
    // Literal colours need no variable lookup, so these fields cannot add messages to a case.
    for (auto* c : {&t.status.background, &t.status.separator, &t.status.normal, &t.status.emphasized, &t.status.gear,
                    &t.panel.text, &t.panel.label, &t.panel.hint, &t.panel.pill_text, &t.panel.underline_color,
                    &t.panel.divider, &t.panel.close_fill, &t.panel.close_icon}) {
        *c = lit;
    }
    for (auto* f : {&t.panel.label_font, &t.panel.hint_font, &t.panel.item_font, &t.panel.wide_item_font}) {
        f->value = std::string("s");
    }
    for (auto* f : {&t.panel.background, &t.panel.pill_fill, &t.panel.highlight}) f->value = theme::ColorSpec{lit};
    t.windows.vertical = node(R"({"type": "frame"})");
    t.windows.horizontal = node(R"({"type": "frame"})");
    return t;
}

// Components c0, c1, ...: each a frame using the next one `uses` times, the
// last an empty frame.
theme::ThemeFile chain_of(int uses, int length) {
    theme::ThemeFile t = clean_theme();
    for (int i = 0; i < length; ++i) {
        std::string tree = R"({"type": "frame", "children": [)";
        // The first condition stops the last component from naming one that does not exist. For
        // example, chain_of(2, 3) gives c0 using c1 twice, c1 using c2 twice and c2 as an empty
        // frame.
        for (int u = 0; i + 1 < length && u < uses; ++u) {
            tree += std::string(u ? ", " : "") + R"({"type": "use", "component": "c)" + std::to_string(i + 1) + R"("})";
        }
        t.components.emplace("c" + std::to_string(i), node(tree + "]}"));
    }
    return t;
}

}  // namespace

TEST(ThemeCheck, EachDanglingNameIsOneProblemWithItsPath) {
    // An empty problem means the tree is accepted. Both branches of a conditional colour are
    // checked, whatever the condition, and so is the colour inside a gradient stop that carries a
    // position. The name under "diff" is not looked up. Child indexes in the path count from 0.
    const struct {
        std::string_view tree;
        std::string problem;
    } cases[] = {
        {R"({"type": "frame", "children": [{"type": "text", "font": "s", "color": "@v"}, {"type": "use", "component": "nope"}]})",
         "windows.vertical.children[1]: 组件 nope 不存在"},
        {R"({"type": "frame", "fill": "@missing"})", "windows.vertical: 颜色变量 @missing 不存在"},
        {R"({"type": "frame", "children": [{"type": "text", "font": "big", "color": "@v"}]})",
         "windows.vertical.children[0]: 文字样式 big 不存在"},
        {R"({"type": "text", "font": {"base": "big"}, "color": {"if": "x", "then": "@v", "else": "@w"}})",
         "windows.vertical: 文字样式 big 不存在|windows.vertical: 颜色变量 @w 不存在"},
        {R"({"type": "repeat", "bind": "candidates", "component": "row"})", "windows.vertical: 组件 row 不存在"},
        {R"({"type": "frame", "fill": {"linear": 90, "stops": ["@v", [1, "@z"]]}})",
         "windows.vertical: 颜色变量 @z 不存在"},
        {R"({"type": "text", "font": "s", "color": "@v", "diff": "@not_checked"})", ""},
    };
    for (const auto& c : cases) {
        theme::ThemeFile t = clean_theme();
        t.windows.vertical = node(c.tree);
        std::string joined;
        // Several messages are joined with "|", so the comparison also fixes their number and
        // order.
        for (const auto& p : theme::file::check_references(t)) joined += (joined.empty() ? "" : "|") + p;
        EXPECT_EQ(joined, c.problem) << c.tree;
    }
}

// Problems inside a tree carry the path of the node, as in status.root, while those in a section's
// own settings carry just the section name, as in status or panel.
TEST(ThemeCheck, SectionsAndComponentsAreCheckedInOrder) {
    theme::ThemeFile t = clean_theme();
    t.components.emplace("a", node(R"({"type": "icon", "icon": "gear", "size": 9, "color": "@x"})"));
    t.windows.horizontal = node(R"({"type": "use", "component": "b"})");
    t.status.root = node(R"({"type": "text", "font": "t", "color": "@v"})");
    t.status.gear = theme::ColorRef::variable("g");
    t.panel.hint_font.value = std::string("h");
    EXPECT_THAT(theme::file::check_references(t),
                ElementsAre("components.a: 颜色变量 @x 不存在", "windows.horizontal: 组件 b 不存在",
                            "status.root: 文字样式 t 不存在", "status: 颜色变量 @g 不存在", "panel: 文字样式 h 不存在"));
}

TEST(ThemeCheck, ComponentsThatUseThemselvesAreNamed) {
    // A repeat counts as a use, and the message spells out the loop from its first component back
    // to it. The accepted cases mark the limits of this check: a missing component is left to
    // check_references, and using b twice side by side is no loop.
    const struct {
        std::vector<std::pair<std::string, std::string>> components;
        std::string error;  // empty: accepted
    } cases[] = {
        {{{"a", R"({"type": "use", "component": "a"})"}}, "invalid components: 组件 a 用到了自己：a → a"},
        {{{"a", R"({"type": "frame", "children": [{"type": "use", "component": "b"}]})"},
          {"b", R"({"type": "repeat", "bind": "candidates", "component": "a"})"}},
         "invalid components: 组件 a 用到了自己：a → b → a"},
        {{{"a", R"({"type": "use", "component": "b"})"}, {"b", R"({"type": "use", "component": "missing"})"}}, ""},
        {{{"a", R"({"type": "frame", "children": [{"type": "use", "component": "b"}, {"type": "use", "component": "b"}]})"},
          {"b", R"({"type": "text", "font": "s", "color": "@v"})"}},
         ""},
    };
    for (const auto& c : cases) {
        theme::ThemeFile t = clean_theme();
        for (const auto& [name, tree] : c.components) t.components.emplace(name, node(tree));
        auto error = theme::file::check_components(t);
        EXPECT_EQ(error ? error->display() : "", c.error);
    }
}

TEST(ThemeCheck, ComponentNestingIsCappedAt32Levels) {
    // A chain of 32 components is still allowed; the 33rd is one too many.
    EXPECT_FALSE(theme::file::check_components(chain_of(1, 32)));
    auto error = theme::file::check_components(chain_of(1, 33));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, theme::ThemeError::Kind::Components);
    EXPECT_THAT(error->display(), HasSubstr("组件嵌套超过 32 层"));
    // A long chain of thousands is refused without walking it to its end.
    EXPECT_TRUE(theme::file::check_components(chain_of(1, 5000)));
}

TEST(ThemeCheck, ComponentsThatMultiplyPastTheNodeBudgetAreRefused) {
    // Each component uses the next one twice: no loop and not deep, but the
    // first would expand to 2^16 nodes.
    EXPECT_FALSE(theme::file::check_components(chain_of(2, 10)));
    // The message names c1, not c0. Counting frames, c2 expands to 2^14 - 1 = 16383, still within
    // 20000, while c1 reaches 2^15 - 1 = 32767 and is the first to pass it from the far end.
    auto error = theme::file::check_components(chain_of(2, 16));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->display(), "invalid components: components.c1 展开后超过 20000 个节点");
    // A window tree counts its components too.
    theme::ThemeFile t = chain_of(2, 14);
    t.windows.vertical = node(R"({"type": "frame", "children": [{"type": "use", "component": "c0"},
        {"type": "repeat", "bind": "candidates", "component": "c0"}]})");
    auto window = theme::file::check_components(t);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->display(), "invalid components: windows.vertical 展开后超过 20000 个节点");
}
