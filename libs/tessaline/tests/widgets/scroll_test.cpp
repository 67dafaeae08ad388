/*
 * Checks the scroll bar's geometry as plain numbers, then the node structure that a scroll area
 * adds to a frame's scene. scroll_bar needs only metrics, sizes, an offset and two flags, so it is
 * tested without a scene. scroll_area wraps the given content in a node that moves and registers
 * that node with the frame under the widget's key.
 */
#include <gtest/gtest.h>

#include "tessaline/interact/interaction.hpp"
#include "tessaline/widgets/scroll.hpp"

namespace tessaline::widgets {
namespace {

TEST(ScrollBar, LengthAndPlaceAtScaleOne) {
    const UiMetrics m;
    // Content that fits the viewport, or is empty, gets no bar at all, even with a flag set that
    // would show it.
    EXPECT_FALSE(scroll_bar(m, 300, 300, 0, true, false));
    EXPECT_FALSE(scroll_bar(m, 300, 0, 0, true, false));
    const struct {
        float viewport, content, offset;
        float start, length;
    } cases[] = {
        // Track 300 - 6 = 294; bar 300 x 294 / 900 = 98.
        {300, 900, 0, 3, 98},
        {300, 900, 600, 300 - 3 - 98, 98},
        {300, 900, 300, 3 + 98, 98},
        {300, 900, -50, 3, 98},
        // Never shorter than 28 pixels, never longer than the track.
        {300, 100'000, 0, 3, 28},
        {20, 400, 0, 3, 14},
    };
    // The offset moves the bar through the free part of the track: 300 of 600 scrollable pixels is
    // half of 294 - 98, so it starts at 3 + 98. For content of 400 in a viewport of 20 the track
    // is only 14, which overrides the minimum of 28.
    for (const auto& c : cases) {
        const auto bar = scroll_bar(m, c.viewport, c.content, c.offset, false, false);
        ASSERT_TRUE(bar) << c.viewport << " " << c.content;
        EXPECT_FLOAT_EQ(bar->start, c.start) << c.content << " " << c.offset;
        EXPECT_FLOAT_EQ(bar->length, c.length) << c.content;
        EXPECT_FLOAT_EQ(bar->thickness, 6);
        EXPECT_FALSE(bar->shown);
    }
    // Either flag alone is enough to show the bar.
    EXPECT_TRUE(scroll_bar(m, 300, 900, 0, true, false)->shown);
    EXPECT_TRUE(scroll_bar(m, 300, 900, 0, false, true)->shown);
}

TEST(ScrollArea, ClipsAndRegistersItsContent) {
    ui::Interaction interaction;
    ui::FrameScene f(interaction);
    auto content = f.scene.add_node({}, Content::none(), {});
    ASSERT_TRUE(content);
    const ui::WidgetKey key = ui::key::derive(0, "list");
    auto area = scroll_area(f, UiMetrics{}, {}, true, key, *content);
    ASSERT_TRUE(area);
    EXPECT_EQ(f.scene.tree().style(*area).flex_direction, layout::FlexDirection::Row);
    // No bar before the area was measured once: only the moved content.
    ASSERT_EQ(f.scene.tree().children(*area).size(), 1u);
    const NodeId moved = f.scene.tree().children(*area)[0];
    EXPECT_EQ(f.scene.tree().children(moved), std::vector<NodeId>{*content});
    ASSERT_EQ(f.interactives.size(), 1u);
    EXPECT_EQ(f.interactives[0].key, key);
    // The node registered for scrolling is the wrapper, not the caller's content node.
    EXPECT_EQ(f.interactives[0].interactive.scroll_content, moved);
}

}  // namespace
}  // namespace tessaline::widgets
