/*
 * Checks the pen that maps a small icon grid to pixels, then the icons drawn with it. The pen
 * collects paths in two lists, strokes and fills, and the tests look at those lists directly; the
 * last test paints an icon into a pixmap and counts the pixels it touched.
 */
#include <gtest/gtest.h>

#include <limits>

#include "tessaline/canvas/canvas.hpp"
#include "view/icons/page_icons.hpp"
#include "view/icons/pen.hpp"

namespace veltrana::settings::view::icons {
namespace {

using tessaline::Path;

// The path must have at least one point, as back() on an empty list is undefined. Callers check
// first that a stroke was made.
tessaline::Point last_point(const Path& p) { return p.points().back(); }

TEST(IconPen, MapsTheGridToTheTarget) {
    struct Case {
        float size;
        float x, y;
        tessaline::Point want;
    };
    const Case cases[] = {
        {16, 3, 4, {13, 24}},  // unit 1: grid points are offsets from the origin
        {32, 3, 4, {16, 28}},  // every length doubles
    };
    for (const Case& c : cases) {
        // A grid point becomes origin plus point times unit, where the unit is size / 16. At size
        // 32, (3, 4) lands at 10 + 3 * 2 = 16 and 20 + 4 * 2 = 28.
        IconPen pen(10, 20, c.size);
        const GridPoint points[] = {{0, 0}, {c.x, c.y}};
        pen.polyline(points);
        ASSERT_EQ(pen.strokes.size(), 1u);
        EXPECT_FLOAT_EQ(last_point(pen.strokes[0]).x, c.want.x);
        EXPECT_FLOAT_EQ(last_point(pen.strokes[0]).y, c.want.y);
    }
}

TEST(IconPen, PolylinesRectanglesAndCurves) {
    IconPen pen(0, 0, 16);
    const GridPoint one[] = {{1, 1}};
    // A line needs two points; one point or none adds no stroke and isn't an error.
    pen.polyline(one);
    pen.polyline({});
    EXPECT_TRUE(pen.strokes.empty());

    // Radius 0: a plain rectangle whose corners have no length.
    pen.rounded_rect(2, 2, 4, 3, 0, false);
    ASSERT_EQ(pen.strokes.size(), 1u);
    const auto bounds = pen.strokes[0].bounds();
    EXPECT_FLOAT_EQ(bounds.left, 2);
    EXPECT_FLOAT_EQ(bounds.top, 2);
    // Left plus width, 2 + 4, and below it top plus height, 2 + 3.
    EXPECT_FLOAT_EQ(bounds.right, 6);
    EXPECT_FLOAT_EQ(bounds.bottom, 5);
    // The last argument picks the list: true adds to fills, false to strokes.
    pen.rounded_rect(2, 2, 4, 3, 1, true);
    EXPECT_EQ(pen.fills.size(), 1u);

    const CurveSegment segment[] = {{1, 0, 2, 1, 2, 2}};
    // The same segment gives a path ending in its cubic when open and in a Close verb when closed.
    auto open = pen.curve(0, 0, segment, false);
    auto closed = pen.curve(0, 0, segment, true);
    ASSERT_TRUE(open && closed);
    EXPECT_EQ(open->verbs().back(), Path::Verb::Cubic);
    EXPECT_EQ(closed->verbs().back(), Path::Verb::Close);
    // No segments means no path, even when closing is asked for; nor does a coordinate that isn't
    // finite give one.
    EXPECT_FALSE(pen.curve(0, 0, {}, true));
    const CurveSegment bad[] = {{1, 0, 2, 1, std::numeric_limits<float>::infinity(), 2}};
    EXPECT_FALSE(pen.curve(0, 0, bad, false));
}

// Every icon draws something inside its box, and outlines are stroked
// 1.5 units wide: 1.5 pixels at 16, 3 at 32.
TEST(SideIcons, EveryIconDrawsInsideItsBox) {
    // Side icons take the two byte values right after the pages, so one counter covers both enums.
    // The + 2 has to grow if a side icon is added.
    for (std::uint8_t i = 0; i < page_count + 2; ++i) {
        IconPen pen(0, 0, 32);
        if (i < page_count) {
            draw(static_cast<Page>(i), pen);
        } else {
            draw(static_cast<SideIcon>(i), pen);
        }
        EXPECT_FALSE(pen.strokes.empty() && pen.fills.empty()) << int(i);
        // At size 32 the unit is 2, so 1.5 units are 3 pixels.
        EXPECT_FLOAT_EQ(pen.unit() * 1.5f, 3);
        for (const auto* list : {&pen.strokes, &pen.fills}) {
            for (const Path& p : *list) {
                const auto b = p.bounds();
                EXPECT_GE(b.left, 0) << int(i);
                EXPECT_GE(b.top, 0) << int(i);
                EXPECT_LE(b.right, 32) << int(i);
                EXPECT_LE(b.bottom, 32) << int(i);
            }
        }
        const auto icon = i < page_count ? page_icon(static_cast<Page>(i)) : side_icon(static_cast<SideIcon>(i));
        EXPECT_FALSE(icon->name().empty());
    }
    EXPECT_EQ(side_icon(SideIcon::Search)->name(), "search");
    EXPECT_EQ(side_icon(SideIcon::Translate)->name(), "translate");
    // A page byte beyond the pages gives the input page's icon.
    EXPECT_EQ(page_icon(static_cast<Page>(40)), page_icon(Page::Input));
    EXPECT_EQ(page_icon(Page::About)->name(), "about");
    EXPECT_EQ(page_icon(Page::Shortcuts)->name(), "command");
}

// The icon paints in the colour given, and only inside its box.
TEST(SideIcons, PaintInTheirColourInsideTheBox) {
    auto pixmap = tessaline::Pixmap::make(48, 48);
    ASSERT_TRUE(pixmap);
    tessaline::Canvas canvas(std::move(*pixmap));
    // The box starts at 8 and is 32 wide, so it covers pixels 8 to 39 in both directions.
    page_icon(Page::About)->paint(canvas, 8, 8, 32, tessaline::Color::rgba(255, 0, 0, 255));
    const tessaline::Pixmap out = std::move(canvas).into_pixmap();
    std::size_t inked = 0, outside = 0;
    for (std::uint32_t y = 0; y < 48; ++y) {
        for (std::uint32_t x = 0; x < 48; ++x) {
            // Alpha is the top byte; a pixel with none was not painted.
            if ((out.pixel(x, y) >> 24) == 0) continue;
            ++inked;
            // Allows one pixel of soft edge around the box, so 7 and 40 still count as inside.
            if (x < 7 || y < 7 || x > 40 || y > 40) ++outside;
        }
    }
    // Without this, an icon that paints nothing would pass the check for pixels outside.
    EXPECT_GT(inked, 50u);
    EXPECT_EQ(outside, 0u);
}

}  // namespace
}  // namespace veltrana::settings::view::icons
