// The scene measures its texts with the real text system.

#include <gtest/gtest.h>

#include "tessaline/scene/scene.hpp"

namespace tessaline {
namespace {

TEST(SceneWithFonts, TextsTakeTheirMeasuredSizeAndBaselinesAlign) {
    auto library = FontLibrary::load("zh-CN");
    ASSERT_TRUE(library.ok()) << library.error().describe();
    Fonts fonts(std::move(*library));
    TextStyle big;
    big.size = big.point_size = 20;
    big.line_height = 26;
    TextStyle small;
    small.size = small.point_size = 11;
    small.line_height = 14;

    Scene scene;
    NodeId label = scene.add_node({}, Content::text("1", small), {}).value();
    NodeId word = scene.add_node({}, Content::text("你好 hello", big), {}).value();
    layout::Style row;
    // Start alignment alone would put both texts at the top with y = 0, so a positive y for the
    // label can come only from the baseline group.
    row.align_items = layout::Align::Start;
    row.gap = {4, 0};
    NodeId root = scene.add_node(row, Content::none(), {label, word}).value();
    scene.add_node_group({label, word});
    auto size = scene.compute_layout(root, fonts);
    ASSERT_TRUE(size.ok()) << size.error().describe();

    // The expected sizes come from the same Fonts, strings and styles as the layout, so the test
    // holds whichever fonts are installed.
    TextSize word_size = fonts.measure("你好 hello", big);
    TextSize label_size = fonts.measure("1", small);
    Rect w = scene.offset_to_ancestor(word, root).value();
    Rect l = scene.offset_to_ancestor(label, root).value();
    EXPECT_GT(word_size.width, 40);
    EXPECT_EQ(w.width, word_size.width);
    // The height is the style's line height for a single line, not the height of the glyphs.
    EXPECT_EQ(w.height, 26);
    EXPECT_EQ(l.x + l.width + 4, w.x);
    // The label moved down so that both first baselines sit on one line.
    EXPECT_NEAR(l.y + label_size.baseline, w.y + word_size.baseline, 0.5);
    EXPECT_GT(l.y, 0);
    EXPECT_EQ(scene.layout_passes(), 2);
}

}  // namespace
}  // namespace tessaline
