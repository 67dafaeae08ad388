// Theme node trees built into scenes: components, repeats, overrides,
// opacity, actions, motion, the candidate table and the component depth cap.

#include <gtest/gtest.h>

#include <functional>

#include "support.hpp"
#include "veltrana-base/json/content.hpp"
#include "veltrana-render/renderer/build.hpp"
#include "veltrana-render/renderer/preview.hpp"
#include "veltrana-render/theme/library.hpp"

namespace veltrana::render::renderer {
namespace {

using tessaline::NodeId;
using tessaline::layout::Display;

// Goes through the theme text parser, so the snippets are read by the rules of theme files. It
// throws instead of using ASSERT, which only works in functions returning void; GoogleTest reports
// the exception as a failure of the calling test.
theme::NodeSpec node_of(const char* json) {
    auto content = theme::parse_theme_text(json);
    if (!content) throw std::runtime_error(content.error().display());
    auto node = theme::read_node(*content);
    if (!node) throw std::runtime_error("node does not read");
    return std::move(*node);
}

// The base theme with extra components.
Renderer with_components(std::initializer_list<std::pair<const char*, const char*>> components) {
    // A copy of the record, so the shared built-in theme stays as it is for the other tests.
    theme::ThemeFile file = theme::library::builtin_renderers().front().theme();
    // A name the base theme already has is replaced, a new one is added.
    for (const auto& [name, json] : components) file.components.insert_or_assign(name, node_of(json));
    // Built straight from the record, without from_theme_text and the refusal of component cycles
    // that comes with it. The depth cap test depends on this.
    return Renderer(std::move(file), false);
}

// Keeps a built tree together with the state that recorded its candidate, cell and hit nodes.
// Members are destroyed in reverse order, so state, which was made from scene, goes first; keep
// scene declared above it.
struct Built {
    tessaline::Scene scene;
    std::unique_ptr<BuildState> state;
    NodeId root;
};

// Builds one node text against a renderer and throws when building fails, so tests can use the
// root at once. Fonts come from the window shared by the tests. cells is only a span: the caller's
// vector has to live through the call.
Built build(const Renderer& r, const char* root_json, const RenderData& data, float scale = 1,
            std::span<const StatusCell> cells = {}) {
    Built b;
    b.state = std::make_unique<BuildState>(b.scene, r, testing::shared_window().fonts, scale);
    const theme::NodeSpec root = node_of(root_json);
    auto id = build_tree(*b.state, root, NodeContext::root(data, cells));
    if (!id) throw std::runtime_error(id.error().describe());
    b.root = *id;
    return b;
}

// Margins are listed top, right, bottom, left and are multiplied by the scale: at 2, [4, 0, 0, 8]
// becomes 8, 0, 0, 16. The component's own margin of 3 would show as 6 on the right and bottom if
// the two were merged side by side; the zeros prove that the override replaces it whole.
TEST(BuildTree, UseOverrideReplacesTheRootMargins) {
    const Renderer r = with_components({{"word", R"({"type": "text", "text": "字", "font": "candidate",
                                                     "color": "#000000", "margin": 3})"}});
    RenderData data;
    auto b = build(r, R"({"type": "use", "component": "word", "margin": [4, 0, 0, 8]})", data, 2);
    const auto& style = b.scene.tree().style(b.root);
    EXPECT_EQ(style.margin.top, tessaline::layout::Dimension::length(8));
    EXPECT_EQ(style.margin.right, tessaline::layout::Dimension::length(0));
    EXPECT_EQ(style.margin.bottom, tessaline::layout::Dimension::length(0));
    EXPECT_EQ(style.margin.left, tessaline::layout::Dimension::length(16));
}

// An unknown component is drawn as an empty node and not reported as a build error, so the caller
// still has a node to lay out.
TEST(BuildTree, MissingComponentStillGivesARoot) {
    RenderData data;
    auto b = build(theme::library::builtin_renderers().front(), R"({"type": "use", "component": "nope"})", data);
    EXPECT_TRUE(b.scene.tree().contains(b.root));
    EXPECT_TRUE(b.scene.tree().children(b.root).empty());
}

// With three items reversed, the nodes are recorded in drawing order as slots 2, 1, 0. A slot thus
// keeps naming the item's place in the data, whatever its place on screen.
TEST(BuildTree, ReversedCandidatesKeepTheirSlots) {
    const Renderer r = with_components({{"cand", R"({"type": "text", "bind": "index", "font": "index",
                                                     "color": "#000000"})"}});
    RenderData data = preview_frame();
    data.items.resize(3);
    data.reversed = true;
    auto b = build(r, R"({"type": "frame", "children": [{"type": "repeat", "bind": "candidates",
                                                         "component": "cand"}]})",
                   data);
    ASSERT_EQ(b.state->candidate_nodes.size(), 3u);
    EXPECT_EQ(b.state->candidate_nodes[0].first, 2u);
    EXPECT_EQ(b.state->candidate_nodes[1].first, 1u);
    EXPECT_EQ(b.state->candidate_nodes[2].first, 0u);
    const auto& kids = b.scene.tree().children(b.root);
    ASSERT_EQ(kids.size(), 3u);
    // The first child drawn is slot 2, and its label counts from one, hence "3".
    EXPECT_EQ(b.scene.visual(kids[0])->content.text_string(), "3");
}

// The middle cell has no text and is the one that "!gear" leaves out. Its entry stays in
// cell_nodes without a node, so that position i there still belongs to cell i; dropping it would
// shift the third cell to 1.
TEST(BuildTree, CellsWithoutAnInstanceKeepTheirEntry) {
    const Renderer r = with_components({{"cell", R"({"type": "text", "bind": "text", "font": "index",
                                                     "color": "#000000", "when": "!gear"})"}});
    RenderData data;
    const std::vector<StatusCell> cells = {{std::string("中"), false}, {std::nullopt, false}, {std::string("，"), true}};
    auto b = build(r, R"({"type": "frame", "children": [{"type": "repeat", "bind": "cells", "component": "cell"}]})",
                   data, 1, cells);
    ASSERT_EQ(b.state->cell_nodes.size(), 3u);
    EXPECT_TRUE(b.state->cell_nodes[0]);
    EXPECT_FALSE(b.state->cell_nodes[1]);
    EXPECT_TRUE(b.state->cell_nodes[2]);
}

// The component "two" is a bare repeat, so using it yields two nodes with no common parent of
// their own. The action has to be recorded on both: one hit node for the icon plus two for the
// candidates makes three, in tree order.
TEST(BuildTree, ActionsRecordEveryTopLevelNode) {
    const Renderer r = with_components({{"two", R"({"type": "repeat", "bind": "candidates", "component": "one"})"},
                                        {"one", R"({"type": "text", "text": "x", "font": "index",
                                                    "color": "#000000"})"}});
    RenderData data = preview_frame();
    data.items.resize(2);
    auto b = build(r, R"({"type": "frame", "children": [
                       {"type": "icon", "icon": "chevron-right", "color": "#000000", "size": 9,
                        "action": "next_page"},
                       {"type": "use", "component": "two", "action": "previous_page"}]})",
                   data);
    ASSERT_EQ(b.state->hit_nodes.size(), 3u);
    EXPECT_EQ(b.state->hit_nodes[0].first, (HitTarget{HitTarget::Page{+1}}));
    EXPECT_EQ(b.state->hit_nodes[1].first, (HitTarget{HitTarget::Page{-1}}));
    EXPECT_EQ(b.state->hit_nodes[2].first, (HitTarget{HitTarget::Page{-1}}));
}

// Opacity above 1 is cut to 1, and 0 is kept as a real value instead of being read as unset. The
// height of 14 applies to the box alone, so the icon of size 9 takes up 9 by 14.
TEST(BuildTree, OpacityAndIconBox) {
    RenderData data;
    const Renderer& r = theme::library::builtin_renderers().front();
    struct Case {
        const char* json;
        float opacity;
    };
    const Case cases[] = {
        {R"({"type": "icon", "icon": "gear", "color": "#000000", "size": 9, "height": 14, "opacity": 1.5})", 1},
        {R"({"type": "icon", "icon": "gear", "color": "#000000", "size": 9, "height": 14, "opacity": 0})", 0},
        {R"({"type": "icon", "icon": "gear", "color": "#000000", "size": 9, "height": 14, "opacity": 0.4})", 0.4f},
    };
    for (const Case& c : cases) {
        auto b = build(r, c.json, data);
        EXPECT_FLOAT_EQ(b.scene.visual(b.root)->opacity, c.opacity) << c.json;
        auto size = b.scene.compute_layout(b.root, testing::shared_window().fonts);
        ASSERT_TRUE(size);
        EXPECT_EQ(size->width, 9);
        EXPECT_EQ(size->height, 14);
    }
}

// An animation lasts from 1 ms to 600'000 ms and a transition from 0 to 600'000 ms: 0 becomes 1
// for the first, -5 becomes 0 for the second, and 1e30 ends at the upper limit for both.
TEST(BuildTree, MotionIsBounded) {
    RenderData data;
    const Renderer& r = theme::library::builtin_renderers().front();
    struct Case {
        const char* json;
        std::uint64_t animation_ms;
        // Empty when no transition is expected, as in the third case: its node has a transition of
        // 90 but no id, unlike the first two.
        std::optional<std::uint64_t> transition_ms;
    };
    const Case cases[] = {
        {R"({"type": "frame", "id": "a", "animation": {"duration": 0, "keyframes": [{"at": 0}]},
             "transition": {"duration": -5}})", 1, 0},
        {R"({"type": "frame", "id": "a", "animation": {"duration": 1e30, "keyframes": [{"at": 0, "scale": 1e30}]},
             "transition": {"duration": 1e30}})", 600'000, 600'000},
        {R"({"type": "frame", "animation": {"duration": 250, "keyframes": []}, "transition": {"duration": 90}})", 250,
         std::nullopt},
    };
    for (const Case& c : cases) {
        auto b = build(r, c.json, data);
        const auto* v = b.scene.visual(b.root);
        ASSERT_TRUE(v->animation) << c.json;
        EXPECT_EQ(v->animation->duration, tessaline::Duration::from_millis(c.animation_ms)) << c.json;
        for (const auto& k : v->animation->keyframes) {
            // Only the second case sets a scale; its 1e30 has to come down to 8 or less.
            if (k.scale) {
                EXPECT_LE(*k.scale, 8.0f);
            }
        }
        EXPECT_EQ(v->transition.has_value(), c.transition_ms.has_value()) << c.json;
        // The check above does not stop the test on a mismatch, so both sides are tested again
        // before being dereferenced.
        if (v->transition && c.transition_ms) {
            EXPECT_EQ(v->transition->duration, tessaline::Duration::from_millis(*c.transition_ms)) << c.json;
        }
    }
}

// The limits have to hold after scaling. At scale 8 an x of 1e38 would be 8e38, past the float
// maximum of about 3.4e38, so an unbounded product would be infinite. Each value is checked on the
// side it runs off to: spread from below, blur and offset from above.
TEST(BuildTree, HugeShadowNumbersAreBounded) {
    RenderData data;
    auto b = build(theme::library::builtin_renderers().front(),
                   R"({"type": "frame", "fill": "#ffffff", "width": 10, "height": 10,
                       "effects": [{"type": "drop-shadow", "blur": 1e30, "spread": -1e30, "x": 1e38,
                                    "color": "#000000"}]})",
                   data, 8);
    const auto& shadows = b.scene.visual(b.root)->shadows;
    ASSERT_EQ(shadows.size(), 1u);
    EXPECT_LE(shadows[0].blur, 256);
    EXPECT_GE(shadows[0].spread, -256);
    EXPECT_LE(shadows[0].offset_x, 256);
}

TEST(BuildTree, SelfUsingComponentsStopAtTheDepthCap) {
    // The reference check refuses such themes; a renderer made from a record
    // directly must still not run away.
    const Renderer r = with_components({{"a", R"({"type": "use", "component": "b"})"},
                                        {"b", R"({"type": "frame", "children": [{"type": "use", "component": "a"}]})"}});
    RenderData data;
    auto b = build(r, R"({"type": "use", "component": "a"})", data);
    int depth = 0;
    // Follows first children down to a node without any, counting the steps. One round through a
    // and b spends two levels of component use but adds a single frame, so the depth reached is
    // about half the cap. The lower bound below makes sure the expansion ran up to the cap and did
    // not stop early.
    for (NodeId id = b.root; !b.scene.tree().children(id).empty(); id = b.scene.tree().children(id).front()) ++depth;
    EXPECT_LE(depth, max_component_depth);
    EXPECT_GE(depth, max_component_depth / 2 - 1);
}

// The grid node among the tree's nodes, depth first.
std::optional<NodeId> find_grid(const tessaline::Scene& scene, NodeId id) {
    // The node is tested before its children, so the outermost grid wins if grids are nested.
    if (scene.tree().style(id).display == Display::Grid) return id;
    for (NodeId c : scene.tree().children(id))
        if (auto g = find_grid(scene, c)) return g;
    return std::nullopt;
}

// Builds the theme's own vertical window, which is already a node and not text, so it calls
// build_tree directly instead of the helper. The number of column tracks has to follow the data.
TEST(CandidateTable, OneColumnPerKindOfCell) {
    const Renderer& r = theme::library::builtin_renderers().front();
    struct Case {
        const char* name;
        bool annotations;
        std::size_t tracks;
    };
    for (const Case& c : {Case{"with annotations", true, 4}, Case{"without", false, 3}}) {
        RenderData d = preview_frame();
        // The annotation column goes only because no item has pieces left: four tracks become
        // three.
        if (!c.annotations)
            for (auto& item : d.items) item.pieces.clear();
        tessaline::Scene scene;
        BuildState state(scene, r, testing::shared_window().fonts, 1);
        auto root = build_tree(state, r.theme().windows.vertical, NodeContext::root(d));
        ASSERT_TRUE(root);
        const auto table = find_grid(scene, *root);
        ASSERT_TRUE(table) << c.name;
        EXPECT_EQ(scene.tree().style(*table).grid_template_columns.size(), c.tracks) << c.name;
    }
}

// Items fill the grid row by row, so with 4 columns item 4 is back in column 0 and is cut like
// item 0. Each text is six full-width characters of one em: 3 ems hold two and the ellipsis, 4 ems
// hold three and the ellipsis.
TEST(CandidateGrid, FittedItemsKeepTheirCells) {
    std::vector<RenderItem> items(6);
    for (auto& i : items) i.text = "汉字汉字汉字";
    items[1].cloud = true;
    // Byte ranges into UTF-8 text at 3 bytes a character, 18 in all. The cut keeps 9 bytes, so {0,
    // 3} survives, while {3, 18} reaches past the cut and is dropped whole instead of being
    // shortened to {3, 9}.
    items[2].diff = {{0, 3}, {3, 18}};
    const auto fitted = fit_grid_items(items, 4, {3, 2});
    // Column 0: 3 ems; column 1 (a cloud item): 0.9 ems; columns 2 and 3: 4 ems.
    EXPECT_EQ(fitted[0].text, "汉字…");
    // At 0.9 em not even one character fits; the ellipsis is kept all the same, so the cell is not
    // left blank.
    EXPECT_EQ(fitted[1].text, "…");
    EXPECT_EQ(fitted[2].text, "汉字汉…");
    EXPECT_EQ(fitted[2].diff, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 3}}));
    EXPECT_EQ(fitted[4].text, "汉字…");
}

}  // namespace
}  // namespace veltrana::render::renderer
