// The status bar of the base theme: cell widths, bar height, edges, and a
// node-tree bar's edges.

#include <gtest/gtest.h>

#include <cmath>

#include "support.hpp"
#include "veltrana-render/renderer/status.hpp"
#include "veltrana-render/theme/library.hpp"

namespace veltrana::render::renderer {
namespace {

// Two text cells and one without text, which is the gear. The tests below rely on this order when
// they read the edges by index.
const std::vector<StatusCell> sample_cells = {{std::string("中"), true}, {std::string("，。"), false}, {std::nullopt, false}};

TEST(StatusBar, BaseThemeSizes) {
    const Renderer& r = theme::library::builtin_renderers().front();
    auto& fonts = testing::shared_window().fonts;
    auto bar = render_status_bar(fonts, sample_cells, {}, r, 1);
    ASSERT_TRUE(bar) << bar.error().describe();
    // The edges are the running right ends of the cells, so the difference of two neighbours is
    // the width of the later cell. The count is asserted first because the lines below index them.
    ASSERT_EQ(bar->cell_edges.size(), 3u);
    // The gear cell: 15 + 2 x 8.
    EXPECT_FLOAT_EQ(bar->cell_edges[2] - bar->cell_edges[1], 31);
    // ceiling(19 + 8).
    EXPECT_EQ(bar->image.content_height, 27);
    EXPECT_EQ(bar->image.content_width, static_cast<std::int32_t>(bar->cell_edges.back()));
    // The cast above drops any fraction, so this check proves that the last edge is a whole number
    // and that none was lost.
    EXPECT_EQ(bar->cell_edges.back(), std::ceil(bar->cell_edges.back()));
    testing::write_output("status-veltrana.png", encode_frame_png(bar->image));

    // The user's candidate size does not change the bar.
    auto bigger = render_status_bar(fonts, sample_cells, {}, r.with_font_sizes(30.0f, 30.0f), 1);
    // The edges are compared exactly: with both font sizes set to 30, every cell must end where it
    // did before.
    ASSERT_TRUE(bigger);
    EXPECT_EQ(bigger->cell_edges, bar->cell_edges);
}

TEST(StatusBar, EveryBuiltInTheme) {
    auto& fonts = testing::shared_window().fonts;
    for (const Renderer& base : theme::library::builtin_renderers())
        for (bool dark : {false, true}) {
            // Painted at scale 2, light and dark. Every theme must report one edge per cell,
            // whatever it draws.
            auto bar = render_status_bar(fonts, sample_cells, {"全拼", false, false, true}, base.with_dark(dark), 2);
            ASSERT_TRUE(bar) << base.id() << ": " << bar.error().describe();
            EXPECT_EQ(bar->cell_edges.size(), 3u) << base.id();
            testing::write_output("status-" + base.id() + (dark ? "-dark" : "") + ".png", encode_frame_png(bar->image));
        }
}

TEST(StatusBar, NodeTreeEdges) {
    // A copy, so the edits below leave the shared built-in theme as it was for other tests.
    theme::ThemeFile file = theme::library::builtin_renderers().front().theme();
    auto parse = [](const char* json) {
        auto c = theme::parse_theme_text(json);
        return *theme::read_node(*c);
    };
    // Replaces the theme's "cell" component if there is one. The "when" condition drops the gear,
    // so the third cell produces no node at all.
    file.components.insert_or_assign(
        "cell", parse(R"({"type": "text", "bind": "text", "font": "index", "color": "#000000", "padding": 4,
                          "when": "!gear"})"));
    // The repeat node names the component "cell", so it expands to one text node for each cell
    // that passes the condition.
    file.status.root = parse(R"({"type": "frame", "fill": "#ffffff", "padding": 2,
                                 "children": [{"type": "repeat", "bind": "cells", "component": "cell"}]})");
    // The theme is moved in here, so both changes to it have to come before this line.
    const Renderer r(std::move(file), false);
    auto bar = render_status_bar(testing::shared_window().fonts, sample_cells, {}, r, 1);
    ASSERT_TRUE(bar) << bar.error().describe();
    ASSERT_EQ(bar->cell_edges.size(), 3u);
    // Strictly less: the second text cell must take up room of its own.
    EXPECT_LT(bar->cell_edges[0], bar->cell_edges[1]);
    // The gear made nothing: its edge repeats the previous one, raised to the
    // bar's rounded-up width as the last.
    EXPECT_GE(bar->cell_edges[2], bar->cell_edges[1]);
    EXPECT_EQ(bar->cell_edges[2], static_cast<float>(bar->image.content_width));
}

}  // namespace
}  // namespace veltrana::render::renderer
