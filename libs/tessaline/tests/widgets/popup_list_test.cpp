// The popup list: its panel, rows, highlight and shadow as scene nodes, and
// their rectangles after layout with the text system.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../scene/paint_support.hpp"
#include "support.hpp"
#include "tessaline/widgets/popup_list.hpp"

namespace tessaline {
namespace {

const Color highlight = Color::rgba(0, 120, 215, 255);

// The numbers are given at scale 1, and add_popup_list multiplies the sizes by `scale`. The checks
// below restate its fixed measures the same way.
PopupListStyle theme(float scale) {
    PopupListStyle s;
    s.size = 14;
    // A fraction on purpose: rounded first it gives 19, and 38 at scale 2, while scaling first
    // would give 37.2 and then 37.
    s.line_height = 18.6f;
    s.family = 3;
    s.style = 1;
    s.scale = scale;
    s.text_color = Color::rgba(20, 20, 20, 255);
    s.background = Color::rgba(250, 250, 250, 255);
    s.border_color = Color::rgba(200, 200, 200, 255);
    s.highlight_color = highlight;
    s.shadow_color = Color::rgba(0, 0, 0, 60);
    s.gamma = 1.2f;
    s.radius = 8;
    return s;
}

// The node must exist in the scene and hold a box; any other content makes std::get throw. The
// reference points into the scene.
const BoxContent& box_of(const Scene& scene, NodeId id) { return std::get<BoxContent>(scene.visual(id)->content.value); }

// Tells whether the row has a solid fill, and on the way checks its colour. A fill in the wrong
// colour still returns true but fails the test.
bool filled(const Scene& scene, NodeId row) {
    const auto* solid = std::get_if<Fill::Solid>(&box_of(scene, row).fill.value);
    if (solid) {
        EXPECT_EQ(solid->color, highlight);
    }
    return solid != nullptr;
}

TEST(PopupList, HighlightFillsOnlyTheSelectedRow) {
    struct Case {
        const char* name;
        bool highlight;
        std::uint64_t selected;
        std::vector<bool> filled;
    };
    // With three items the valid indices are 0 to 2, so 3 is the first one beyond. An index out of
    // range is no error: the list is built with no row lit. UINT64_MAX would catch index
    // arithmetic that wraps round or is narrowed.
    const std::vector<Case> cases = {
        {"second row", true, 1, {false, true, false}},
        {"first row", true, 0, {true, false, false}},
        {"highlight off", false, 1, {false, false, false}},
        {"selected beyond the list", true, 3, {false, false, false}},
        {"selected far beyond", true, UINT64_MAX, {false, false, false}},
    };
    for (const Case& c : cases) {
        Scene scene;
        PopupList list = scene.add_popup_list({c.highlight, c.selected, {"复制", "Paste", "删除 😀"}}, theme(1)).value();
        std::vector<bool> got;
        for (NodeId row : list.rows) got.push_back(filled(scene, row));
        EXPECT_EQ(got, c.filled) << c.name;
    }
}

TEST(PopupList, NodesAtScaleTwo) {
    Scene scene;
    PopupList list = scene.add_popup_list({true, 0, {"复制", "粘贴"}}, theme(2)).value();
    // Each row is a box around one text. describe writes "box" only for an automatic width, so
    // this also shows that rows have no fixed width.
    EXPECT_EQ(tessaline::testing::describe(scene, list.container), "box(box('复制') box('粘贴'))");
    // The panel comes back without a parent; placing it in a tree is left to the caller.
    EXPECT_FALSE(scene.tree().parent(list.container));

    const layout::Style& panel = scene.tree().style(list.container);
    EXPECT_EQ(panel.flex_direction, layout::FlexDirection::Column);
    // The base measures are doubled here: minimum width 120, padding 4, radius 8, border 1, and a
    // shadow 6 down with a blur of 16.
    EXPECT_EQ(panel.min_size.width, layout::Dimension::length(240));
    EXPECT_EQ(panel.padding, (layout::Edges<float>{8, 8, 8, 8}));
    const BoxContent& panel_box = box_of(scene, list.container);
    EXPECT_EQ(std::get<Fill::Solid>(panel_box.fill.value).color, Color::rgba(250, 250, 250, 255));
    EXPECT_EQ(panel_box.radius, 16);
    ASSERT_TRUE(panel_box.border);
    EXPECT_EQ(panel_box.border->width, 2);
    EXPECT_EQ(panel_box.border->color, Color::rgba(200, 200, 200, 255));
    EXPECT_EQ(scene.visual(list.container)->shadows,
              (std::vector<Shadow>{{0, 12, 32, 0, Color::rgba(0, 0, 0, 60), false}}));

    for (NodeId row : list.rows) {
        // The edges come as left, right, top, bottom: 8 at the sides and 5 above and below, times
        // two.
        EXPECT_EQ(scene.tree().style(row).padding, (layout::Edges<float>{16, 16, 10, 10}));
        // 2 x radius - 4.
        EXPECT_EQ(box_of(scene, row).radius, 12);
        EXPECT_FALSE(box_of(scene, row).border);
        // Must hold before the first child is read on the next line.
        ASSERT_EQ(scene.tree().children(row).size(), 1u);
        const auto& text = std::get<Content::Text>(scene.visual(scene.tree().children(row)[0])->content.value);
        EXPECT_EQ(text.style.size, 28);
        // The point size stays as the theme gave it, while `size` above is scaled to 28.
        EXPECT_EQ(text.style.point_size, 14);
        // The theme's line height is rounded before scaling.
        EXPECT_EQ(text.style.line_height, 38);
        EXPECT_EQ(text.style.color, Color::rgba(20, 20, 20, 255));
        EXPECT_EQ(text.style.gamma, 1.2f);
        EXPECT_EQ(text.style.weight, 400);
        EXPECT_EQ(text.style.family, 3);
        EXPECT_EQ(text.style.style, 1);
        EXPECT_FALSE(text.style.wrap);
        EXPECT_EQ(text.style.decoration, 2);
        EXPECT_FALSE(text.style.outline.present);
    }
}

// Works out the expected rectangles from the same measures at three scales and compares them with
// the real layout, measured with the shared fonts.
TEST(PopupListLayout, RowsStackInsideThePanel) {
    for (float scale : {1.0f, 1.5f, 2.0f}) {
        const std::vector<std::string> items = {"复制", "Paste as plain text", "删除 😀"};
        Scene scene;
        PopupList list = scene.add_popup_list({true, 1, items}, theme(scale)).value();
        auto size = scene.compute_layout(list.container, testing::shared_fonts());
        ASSERT_TRUE(size.ok()) << size.error().describe();

        // The style is read back from a built row, so that the items are measured with the scaled
        // size and line height that layout uses.
        TextStyle text = std::get<Content::Text>(
                             scene.visual(scene.tree().children(list.rows[0])[0])->content.value).style;
        float widest = 0;
        for (const auto& item : items) widest = std::max(widest, testing::shared_fonts().measure(item, text).width);
        // The long item, not the minimum width, decides the panel's width.
        EXPECT_GT(widest + 24 * scale, 120 * scale);
        // Line height 19 plus 5 above and 5 below: 29 at scale 1, 43.5 at 1.5.
        const float row_height = 19 * scale + 10 * scale;
        // The widest text plus the row's side padding (2 x 8) and the panel's (2 x 4), but at
        // least 120. The check above makes sure the text wins here, so the test does not pass on
        // the minimum alone.
        const float panel_width = std::max(120 * scale, widest + 16 * scale + 8 * scale);
        EXPECT_FLOAT_EQ(size->width, panel_width) << scale;
        // At scale 1 this is 3 x 29 + 8 = 95.
        EXPECT_FLOAT_EQ(size->height, 3 * row_height + 8 * scale) << scale;
        for (std::size_t i = 0; i < list.rows.size(); ++i) {
            Rect row = scene.offset_to_ancestor(list.rows[i], list.container).value();
            EXPECT_FLOAT_EQ(row.x, 4 * scale);
            // At scale 1 the rows start at 4, 33 and 62, with no gap between them.
            EXPECT_FLOAT_EQ(row.y, 4 * scale + static_cast<float>(i) * row_height) << scale << " " << i;
            // Rows span the panel, so the highlight does too.
            EXPECT_FLOAT_EQ(row.width, panel_width - 8 * scale);
            EXPECT_FLOAT_EQ(row.height, row_height);
            NodeId leaf = scene.tree().children(list.rows[i])[0];
            Rect label = scene.offset_to_ancestor(leaf, list.container).value();
            // The panel's padding of 4 plus the row's of 8.
            EXPECT_FLOAT_EQ(label.x, 12 * scale);
            EXPECT_FLOAT_EQ(label.y, row.y + 5 * scale);
            EXPECT_FLOAT_EQ(label.height, 19 * scale);
        }
    }
}

TEST(PopupListLayout, AnEmptyListIsAtLeastItsMinimumWidth) {
    for (float scale : {1.0f, 2.0f}) {
        Scene scene;
        // Asks for a highlight on row 0 although there is none, which must still succeed.
        PopupList list = scene.add_popup_list({true, 0, {}}, theme(scale)).value();
        EXPECT_TRUE(list.rows.empty());
        auto size = scene.compute_layout(list.container, testing::shared_fonts());
        ASSERT_TRUE(size.ok());
        // The minimum width already includes the panel's padding, so nothing is added to 120. The
        // height is the padding alone, 4 above and 4 below.
        EXPECT_EQ(size->width, 120 * scale);
        EXPECT_EQ(size->height, 8 * scale);
    }
}

TEST(PopupList, AScenesErrorEndsItAndLeavesItsNodes) {
    // Two items make two texts, two rows and the panel.
    for (std::size_t room : {5u, 4u, 1u, 0u}) {
        Scene scene;
        // Leaves exactly `room` free nodes, so the build runs out at a chosen step: with 4 left,
        // one of the five nodes cannot be added.
        tessaline::testing::fill_scene(scene, room);
        auto list = scene.add_popup_list({false, 0, {"a", "b"}}, theme(1));
        EXPECT_EQ(list.ok(), room >= 5) << room;
        // The tree is full in every case. On success the five nodes fill it; on failure the nodes
        // added before the error stay, since nothing is rolled back.
        EXPECT_EQ(scene.tree().size(), layout::max_nodes) << room;
        if (!list) {
            EXPECT_TRUE(list.error().is<Error::Layout>()) << room;
        }
    }
}

}  // namespace
}  // namespace tessaline
