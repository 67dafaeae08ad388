// Random scenes (nesting, sizes, texts, groups, grid restyling) lay out
// without fault, with a stand-in measurer and with the real text system.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tessaline/scene/scene.hpp"

namespace tessaline {
namespace {

using layout::Dimension;

// Every choice draws from one generator with a fixed seed, so adding, removing or moving a pick
// changes all scenes after it. The order in which function arguments are evaluated is left to the
// compiler, so one seed may give other scenes elsewhere.
struct RandomScene {
    std::mt19937 rng;
    explicit RandomScene(unsigned seed) : rng(seed) {}
    // Gives 0 to n - 1; n must be positive, since it is the divisor.
    int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    // Half of the draws are ordinary, 0 to 74.75 in quarter steps. The rest are split evenly
    // between zero, 0 down to -39, and the extremes 1e12 and NaN.
    float length() {
        switch (pick(6)) {
            case 0: return 0;
            case 1: return -static_cast<float>(pick(40));
            case 2: return pick(2) ? 1e12f : NAN;
            default: return static_cast<float>(pick(300)) / 4;
        }
    }
    Dimension dim() { return pick(3) == 0 ? Dimension::auto_() : Dimension::length(length()); }
    // Joins up to five whole pieces, so a multi-byte character is never cut; the result may be
    // empty.
    std::string text() {
        static const std::vector<std::string> pieces = {"a", "hello", " ", "中文", "候选", "😀", "\n", "ب", "…", ""};
        std::string s;
        for (int i = pick(6); i > 0; --i) s += pieces[static_cast<std::size_t>(pick(static_cast<int>(pieces.size())))];
        return s;
    }
    TextStyle style() {
        TextStyle s;
        s.size = pick(5) == 0 ? length() : 8 + static_cast<float>(pick(20));
        s.point_size = s.size;
        // This needs the size set above: a negative or NaN size carries over into the line height.
        s.line_height = pick(5) == 0 ? length() : s.size * 1.25f;
        s.wrap = pick(3) == 0;
        return s;
    }
    layout::Style layout_style() {
        layout::Style s;
        s.display = pick(4) == 0 ? layout::Display::Grid : layout::Display::Flex;
        // The casts draw values from 0 up to the count given, so an enumerator added later is
        // reached only when its count here is raised.
        s.position = static_cast<layout::Position>(pick(4));
        s.flex_direction = static_cast<layout::FlexDirection>(pick(2));
        s.flex_wrap = static_cast<layout::FlexWrap>(pick(2));
        s.align_items = static_cast<layout::Align>(pick(5));
        s.align_self = static_cast<layout::Align>(pick(5));
        s.justify_content = static_cast<layout::Distribute>(pick(8));
        if (pick(2)) s.size = {dim(), dim()};
        if (pick(3) == 0) s.min_size.width = dim();
        if (pick(2)) s.margin = {dim(), dim(), dim(), dim()};
        if (pick(2)) s.padding = {length(), length(), length(), length()};
        if (pick(2)) s.inset = {dim(), dim(), dim(), dim()};
        s.gap = {pick(2) ? 0 : length(), pick(2) ? 0 : length()};
        s.flex_grow = pick(3) == 0 ? length() : 0;
        s.flex_shrink = pick(3) == 0 ? 0 : 1;
        if (s.display == layout::Display::Grid) {
            // Zero to three columns, so a grid without any template columns occurs too.
            for (int i = pick(4); i > 0; --i)
                s.grid_template_columns.push_back(pick(2) ? layout::Track::minmax_auto()
                                                          : layout::Track::minmax(dim(), layout::Track::Max::Fraction, 1));
            s.grid_auto_rows = {layout::Track::minmax(Dimension::length(length()), layout::Track::Max::Auto, 0)};
        }
        return s;
    }
    Content content() {
        switch (pick(4)) {
            case 0: return Content::none();
            case 1: {
                BoxContent b;
                b.radius = length();
                return Content::box(b);
            }
            case 2: return Content::text(text(), style());
            default: {
                std::string t = text();
                // One span covers the whole text in bytes; for an empty text it runs from 0 to 0.
                return Content::spans(t, {TextSpan{0, t.size(), {1, 2, 3, 4}}}, style());
            }
        }
    }
    // Children are built first because add_node needs their ids, so the root ends up last in the
    // list. Only leaves carry content. With at most four children a node, depth 6 gives at most
    // 5461 nodes.
    NodeId build(Scene& scene, int depth, std::vector<NodeId>& all) {
        std::vector<NodeId> kids;
        int n = depth > 0 ? pick(5) : 0;
        for (int i = 0; i < n; ++i) kids.push_back(build(scene, depth - 1, all));
        NodeId id = scene.add_node(layout_style(), kids.empty() ? content() : Content::none(), kids).value();
        all.push_back(id);
        if (pick(4) == 0) {
            // Lines run from 1 to 3 or are -1 or -2, never 0, as grid lines have no number 0.
            auto line = [&] { return layout::GridLine::at(pick(2) ? 1 + pick(3) : -1 - pick(2)); };
            EXPECT_TRUE(scene.restyle_node(id, {line(), layout::GridLine::auto_()}, {line(), line()}, pick(2)).ok());
        }
        if (kids.size() >= 2 && pick(2)) scene.add_node_group(kids);
        return id;
    }
};

// Needs a finished layout. A failed ASSERT here leaves this function only, and the calling test
// goes on to its next round.
void check(Scene& scene, NodeId root, const std::vector<NodeId>& all) {
    for (NodeId id : all) {
        Rect r = scene.offset_to_ancestor(id, root).value();
        ASSERT_TRUE(r.is_drawable()) << r.x << " " << r.y << " " << r.width << " " << r.height;
    }
    EXPECT_LE(scene.layout_passes(), 2);
}

TEST(SceneFuzz, RandomScenesWithAStandInMeasurer) {
    // The generator lives across the rounds, so a failing round can be repeated only by running
    // those before it.
    RandomScene random(7);
    auto measure = [](std::string_view text, const TextStyle& style, std::optional<float> wrap) {
        // Seven units per byte, not per character: "中文" is 6 bytes and measures 42.
        float w = 7.0f * static_cast<float>(text.size());
        // The order of the arguments to std::max matters: with a NaN wrap the comparison is false
        // and 0.0f is returned, so the width stays finite.
        if (wrap) w = std::min(w, std::max(0.0f, *wrap));
        return TextSize{w, style.line_height, std::floor(style.size)};
    };
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        Scene scene;
        std::vector<NodeId> all;
        NodeId root = random.build(scene, 1 + random.pick(6), all);
        auto size = scene.compute_layout(root, measure);
        ASSERT_TRUE(size.ok()) << size.error().describe();
        // The root's size must be finite even though lengths of 1e12 and NaN went in.
        ASSERT_TRUE(std::isfinite(size->width) && std::isfinite(size->height));
        check(scene, root, all);
    }
}

TEST(SceneFuzz, RandomScenesWithTheTextSystem) {
    auto library = FontLibrary::load("zh-CN");
    ASSERT_TRUE(library.ok()) << library.error().describe();
    Fonts fonts(std::move(*library));
    RandomScene random(11);
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        Scene scene;
        std::vector<NodeId> all;
        // Depth is at most 4 here, which limits a scene to 341 nodes.
        NodeId root = random.build(scene, 1 + random.pick(4), all);
        auto size = scene.compute_layout(root, fonts);
        ASSERT_TRUE(size.ok()) << size.error().describe();
        check(scene, root, all);
    }
}

}  // namespace
}  // namespace tessaline
