// A popup list and text fields painted with the real text system: telling
// pixels are checked, and the pictures are written to the temporary folder
// for a person to look at.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "../scene/paint_support.hpp"
#include "../text/support.hpp"
#include "tessaline/scene/paint.hpp"
#include "tessaline/widgets/popup_list.hpp"
#include "tessaline/widgets/text_field/flow.hpp"

namespace tessaline {
namespace {

using namespace tessaline::testing;
namespace flow = text_field::flow;

constexpr Color white = Color::rgba(255, 255, 255);
constexpr Color selection_blue = Color::rgba(0, 120, 215);

// Plain ints, so a failed check prints numbers and a difference may go below zero.
struct Channels {
    int r, g, b, a;
};
// Truncates the coordinates to the pixel that holds the point; they must be non-negative and
// inside the pixmap. Red is the lowest byte and alpha the highest, so 0xFFD77800 unpacks to 0,
// 120, 215, 255.
Channels at(const Pixmap& p, float x, float y) {
    const std::uint32_t v = p.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    return {static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF),
            static_cast<int>(v >> 24)};
}
// The tolerance covers the colour channels only. Alpha must be exactly 255, because everything is
// painted over an opaque white page.
void expect_near(Channels got, Color want, int tolerance, const char* what) {
    EXPECT_NEAR(got.r, want.red(), tolerance) << what;
    EXPECT_NEAR(got.g, want.green(), tolerance) << what;
    EXPECT_NEAR(got.b, want.blue(), tolerance) << what;
    EXPECT_EQ(got.a, 255) << what;
}

// A white page with `margin` around the content.
NodeId page(Scene& scene, NodeId content, float margin) {
    layout::Style s;
    // Keeps the content at its own height instead of stretching it to the page's.
    s.align_items = layout::Align::Start;
    s.padding = {margin, margin, margin, margin};
    return add(scene, s, solid(white), {content});
}

// Lays out, paints and saves the tree under root, in that order: the canvas takes its size from
// the finished layout, rounded up so that a fractional last row or column is not cut off.
Pixmap paint_page(Scene& scene, NodeId root, const char* file) {
    lay_out(scene, root);
    const auto size = scene.tree().layout(root).size;
    Canvas canvas = blank(static_cast<std::uint32_t>(std::ceil(size.width)),
                          static_cast<std::uint32_t>(std::ceil(size.height)));
    auto done = scene::paint::paint_node(scene, root, canvas, shared_fonts(), 0, 0);
    EXPECT_TRUE(done.ok()) << done.error().describe();
    // The canvas is moved from here, so all painting has to be done before this line.
    Pixmap pixmap = std::move(canvas).into_pixmap();
    write_png(pixmap, std::filesystem::temp_directory_path() / "tessaline-widgets" / file);
    return pixmap;
}

TEST(WidgetPictures, PopupListWithHighlightBorderAndShadow) {
    PopupListStyle look;
    look.size = 14;
    look.line_height = 19;
    look.scale = 1.5f;
    look.text_color = Color::rgba(30, 30, 30);
    look.background = Color::rgba(250, 250, 250);
    look.border_color = Color::rgba(160, 160, 160);
    look.highlight_color = selection_blue;
    look.shadow_color = Color::rgba(0, 0, 0, 110);
    look.radius = 8;
    Scene scene;
    // Item 1 is selected with the highlight on, so rows[1] is the lit row and rows[0] the plain
    // one to compare with.
    PopupList list = scene.add_popup_list({true, 1, {"复制", "Paste as plain text 😀", "删除"}}, look).value();
    // The margin of 40 leaves white page around the panel for its shadow, which is sampled 6
    // pixels outside the edges.
    NodeId root = page(scene, list.container, 40);
    Pixmap p = paint_page(scene, root, "popup-list.png");

    // The page is painted at 0, 0, so rectangles relative to root are also pixel positions in the
    // picture.
    const Rect panel = scene.offset_to_ancestor(list.container, root).value();
    const Rect plain = scene.offset_to_ancestor(list.rows[0], root).value();
    const Rect lit = scene.offset_to_ancestor(list.rows[1], root).value();
    // Inside the rows' right padding, where no text reaches.
    expect_near(at(p, lit.right() - 4, lit.y + lit.height / 2), selection_blue, 2, "highlighted row");
    expect_near(at(p, plain.right() - 4, plain.y + plain.height / 2), look.background, 2, "plain row");
    // The selected row's text is drawn over its fill, dark on blue.
    int dark = 0;
    // Starts at 12 because the row's side padding is 8 x 1.5. Fill and text both have little red
    // (0 and 30), so a light pixel here would mean the row's fill has a hole.
    for (float x = lit.x + 12; x < lit.x + 60; ++x) {
        Channels c = at(p, x, lit.y + lit.height / 2);
        EXPECT_LT(c.r, 100) << "nothing but fill and text in the row";
        // Blue tells text from fill: 30 against 215. A pixel counts as dark when glyph coverage
        // brings it below 120, about half way.
        dark += c.b < 120;
    }
    EXPECT_GT(dark, 2);
    // The border inside the panel's left edge, half way down.
    expect_near(at(p, panel.x + 0.5f, panel.y + panel.height / 2), look.border_color, 30, "border");
    // The shadow falls below the panel more than above it.
    Channels below = at(p, panel.x + panel.width / 2, panel.bottom() + 6);
    // The shadow is shifted down, so at equal distances from the panel the point below must be
    // darker than the one above.
    Channels above = at(p, panel.x + panel.width / 2, panel.y - 6);
    EXPECT_LT(below.r, 235);
    EXPECT_LT(below.r, above.r);
    // Black at alpha 110 over white leaves 145 at full strength with plain blending, so a value
    // under 120 would mean something other than the shadow was painted there.
    EXPECT_GT(below.r, 120);
}

flow::FlowInput field_input(std::string text) {
    flow::FlowInput in;
    in.text = std::move(text);
    in.selection = solid(Color::rgba(170, 205, 255));
    in.style.size = in.style.point_size = 16;
    in.style.line_height = 22;
    in.style.color = Color::rgba(20, 20, 20);
    // Copies the style, so it has to come after size, line height and colour are set.
    in.placeholder_style = in.style;
    in.caret_size = {2, 20};
    in.caret_color = Color::rgba(220, 0, 0);
    in.wrap = true;
    // Without focus the flow has no caret, and the caret test needs one.
    in.focused = true;
    return in;
}

// The field's lines in a column of the given width, on a page.
NodeId field_page(Scene& scene, const std::vector<NodeId>& lines, float width) {
    layout::Style column;
    column.flex_direction = layout::FlexDirection::Column;
    // The fixed width is what makes the lines wrap; the column then stacks them from top to
    // bottom.
    column.size.width = layout::Dimension::length(width);
    return page(scene, add(scene, column, Content::none(), lines), 10);
}

TEST(WidgetPictures, TextFieldWrapsWithCaretAfterTheComposition) {
    auto in = field_input("Hello 你好世界, wrapping words\nsecond line");
    // Offsets are in bytes: 6 for "Hello " and 3 for each Chinese character put the caret at 12,
    // before 世.
    in.caret = std::string("Hello 你好").size();
    in.preedit = "ni hao";
    Scene scene;
    auto field = flow::build(scene, in).value();
    NodeId root = field_page(scene, field.lines, 150);
    Pixmap p = paint_page(scene, root, "text-field-caret.png");

    const Rect caret = scene.offset_to_ancestor(*field.caret, root).value();
    EXPECT_EQ(caret.width, 2);
    EXPECT_EQ(caret.height, 20);
    // One pixel in from the left is fully covered even when the caret's x is fractional: from 10.4
    // to 12.4, pixel 11 lies wholly inside.
    expect_near(at(p, caret.x + 1, caret.y + caret.height / 2), in.caret_color, 60, "caret");
    // The first line wrapped onto several rows within the width.
    const Rect first = scene.offset_to_ancestor(field.lines[0], root).value();
    EXPECT_GE(first.height, 3 * 22);
    for (NodeId child : scene.tree().children(field.lines[0])) {
        const Rect r = scene.offset_to_ancestor(child, root).value();
        EXPECT_LE(r.right(), first.right() + 0.01f);
        // The caret has no text to measure, so it is skipped before the text is read.
        if (child == *field.caret) continue;
        const auto* text = scene.visual(child)->content.text_string().data();
        // Equal widths show that the flex layout neither shrank nor stretched the unit.
        EXPECT_EQ(r.width, shared_fonts().measure(scene.visual(child)->content.text_string(),
                                                  *scene.visual(child)->content.text_style()).width)
            << text;
    }
    const Rect second = scene.offset_to_ancestor(field.lines[1], root).value();
    // The second line starts right below the first only if all wrapped rows count towards the
    // first line's height.
    EXPECT_EQ(second.y, first.bottom());
}

TEST(WidgetPictures, TextFieldSelectionAndMasking) {
    auto in = field_input("选中 the middle\npassword");
    // The selection runs over bytes 3 to 10: 中 is bytes 3 to 6, the space is byte 6, and "the"
    // ends at 10. 选 and the rest stay unselected.
    in.selection_start = std::string("选").size();
    in.selection_end = std::string("选中 the").size();
    Scene scene;
    auto field = flow::build(scene, in).value();
    // The field is focused, so it is the selection that leaves it without a caret.
    EXPECT_FALSE(field.caret);
    auto masked_in = field_input("secret");
    masked_in.masked = true;
    masked_in.caret = 6;
    auto masked = flow::build(scene, masked_in).value();
    // Both fields were built in the same scene, so their lines can go into one column and one
    // picture.
    std::vector<NodeId> lines = field.lines;
    lines.insert(lines.end(), masked.lines.begin(), masked.lines.end());
    NodeId root = field_page(scene, lines, 220);
    Pixmap p = paint_page(scene, root, "text-field-selection.png");

    // Two highlights (中 and "the"), each behind its run and as big.
    int highlights = 0;
    for (NodeId child : scene.tree().children(field.lines[0])) {
        // Only a highlight is a box directly under the line; unselected runs are text nodes and
        // are passed over.
        if (!std::holds_alternative<BoxContent>(scene.visual(child)->content.value)) continue;
        ++highlights;
        const Rect box = scene.offset_to_ancestor(child, root).value();
        const Rect run = scene.offset_to_ancestor(scene.tree().children(child)[0], root).value();
        EXPECT_EQ(box, run);
        // Sampled next to the corner, where the fill shows and glyphs hardly reach.
        expect_near(at(p, box.x + 1, box.y + 1), Color::rgba(170, 205, 255), 2, "selection");
    }
    EXPECT_EQ(highlights, 2);
    // The caret stands at the end of the masked text, so the line's first child is the run of
    // dots.
    const Rect dots = scene.offset_to_ancestor(scene.tree().children(masked.lines[0])[0], root).value();
    // "secret" has six characters and must be as wide as six bullets, one for each.
    EXPECT_EQ(dots.width, shared_fonts().measure("••••••", masked_in.style).width);
}

}  // namespace
}  // namespace tessaline
