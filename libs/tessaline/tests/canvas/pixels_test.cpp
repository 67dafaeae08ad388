// Pixel drawing: blending, coverage, pixel blocks and copies, each clamped to
// the canvas and the clip; and refusal of geometry that cannot be drawn.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "support.hpp"
#include "tessaline/canvas/canvas.hpp"

namespace tessaline {
namespace {

using testing::canvas_of;
using testing::opaque_red;
using testing::opaque_white;

// Draws on canvases a few pixels wide and reads single pixels back, to pin down where each drawing
// call may write and what it leaves there. Out-of-range positions, clips, short coverage data and
// rectangles with unusable numbers must leave the other pixels as they were. Most cases start from
// a fresh canvas, so a non-zero pixel can only come from the call under test. Expected values are
// premultiplied pixels with red in the lowest byte, while fills take a plain Color.
TEST(BlendPixel, OnlyInsideTheCanvas) {
    struct Case {
        std::int32_t x, y;
        bool painted;
    };
    // Valid coordinates on a 4 x 4 canvas run from 0 to 3, so 4 is the first one outside on either
    // axis.
    const Case cases[] = {{-1, 0, false}, {4, 0, false}, {0, 0, true}, {3, 3, true}, {0, 4, false}};
    for (const Case& c : cases) {
        Canvas canvas = canvas_of(4, 4);
        canvas.blend_pixel(c.x, c.y, opaque_red);
        // Every pixel is counted, not only the target, so that x = 4 on row 0 spilling over into
        // the start of row 1 would be noticed.
        int painted = 0;
        for (std::uint32_t y = 0; y < 4; ++y)
            for (std::uint32_t x = 0; x < 4; ++x) painted += canvas.pixmap().pixel(x, y) != 0;
        EXPECT_EQ(painted, c.painted ? 1 : 0) << c.x << "," << c.y;
    }
}

TEST(DrawPixmap, AlphaRules) {
    auto src = Pixmap::create(3, 1);
    src->set_pixel(0, 0, 0xFF102030u);
    src->set_pixel(1, 0, 0x00000000u);
    src->set_pixel(2, 0, 0x80404040u);
    Canvas canvas = canvas_of(3, 1, opaque_white);
    canvas.draw_pixmap(0, 0, *src);
    EXPECT_EQ(canvas.pixmap().pixel(0, 0), 0xFF102030u);
    EXPECT_EQ(canvas.pixmap().pixel(1, 0), opaque_white);
    // The source alpha is 128, and the opaque white below adds mul255(255, 127) = 127, which
    // brings the sum back to 255.
    EXPECT_EQ(canvas.pixmap().pixel(2, 0) >> 24, 255u);
}

TEST(DrawPixmap, ClampedToCanvasAndClip) {
    auto src = Pixmap::create(8, 8);
    src->fill(opaque_red);
    Canvas canvas = canvas_of(6, 6);
    canvas.push_clip(1, 1, 3, 3, 0);
    // The 8 x 8 source placed at -4 reaches columns and rows -4 to 3. The clip allows 1 to 3, so
    // exactly nine pixels turn red.
    canvas.draw_pixmap(-4, -4, *src);
    for (std::uint32_t y = 0; y < 6; ++y)
        for (std::uint32_t x = 0; x < 6; ++x)
            EXPECT_EQ(canvas.pixmap().pixel(x, y), (x >= 1 && x < 4 && y >= 1 && y < 4) ? opaque_red : 0u) << x << "," << y;
}

TEST(FillCoverage, Cases) {
    // One coverage byte for each pixel of a 2 x 2 block, all fully covered.
    std::vector<std::uint8_t> full(4, 255);
    {
        Canvas canvas = canvas_of(2, 2, opaque_white);
        // The red byte is 255 but alpha is 0, so even full coverage must leave the white alone.
        canvas.fill_coverage(0, 0, 2, 2, full, Color(0x000000FF));  // alpha 0
        EXPECT_EQ(canvas.pixmap().pixel(1, 1), opaque_white);
    }
    {
        Canvas canvas = canvas_of(2, 2, opaque_white);
        canvas.fill_coverage(0, 0, 2, 2, full, Color(0xFF0000FF));
        EXPECT_EQ(canvas.pixmap().pixel(1, 1), opaque_red);
    }
    {
        // Only one row of bytes for two rows: the second is not drawn.
        Canvas canvas = canvas_of(2, 2);
        std::vector<std::uint8_t> one_row(2, 255);
        canvas.fill_coverage(0, 0, 2, 2, one_row, Color(0xFF0000FF));
        EXPECT_EQ(canvas.pixmap().pixel(0, 0), opaque_red);
        EXPECT_EQ(canvas.pixmap().pixel(0, 1), 0u);
    }
    {
        // Half coverage of opaque red: alpha (128 x 255 + 127) div 255 = 128.
        Canvas canvas = canvas_of(1, 1);
        std::vector<std::uint8_t> half(1, 128);
        canvas.fill_coverage(0, 0, 1, 1, half, Color(0xFF0000FF));
        // The stored pixel is premultiplied: red is scaled down along with alpha, so both bytes
        // are 128 (0x80).
        EXPECT_EQ(canvas.pixmap().pixel(0, 0), 0x80000080u);
    }
    {
        // Far off the canvas and with extreme positions: nothing addressed.
        Canvas canvas = canvas_of(2, 2);
        // The right edge would be the largest 32-bit value plus 1, which does not fit a signed
        // 32-bit integer. Clamping therefore has to cope with x + width leaving that range.
        canvas.fill_coverage(std::numeric_limits<std::int32_t>::max() - 1, -5, 2, 2, full, Color(0xFF0000FF));
        canvas.fill_coverage(std::numeric_limits<std::int32_t>::min(), 0, 2, 2, full, Color(0xFF0000FF));
        EXPECT_EQ(canvas.pixmap().pixel(0, 0), 0u);
    }
}

TEST(CopyPixmap, ReplacesWithinTheClipRectangleOnly) {
    auto src = Pixmap::create(4, 4);
    // Half-transparent red tells a copy from a blend: blended over white it would come out with
    // alpha 255, copied it keeps alpha 128.
    src->fill(0x80000080u);
    Canvas canvas = canvas_of(4, 4, opaque_white);
    // The clip spans 0.5 to 2.5, so columns 0 and 2 are only half inside. A copy still replaces
    // them whole, and column 3 lies outside the rectangle.
    canvas.push_clip(0.5f, 0, 2, 4, 0);  // needs a mask, which copies ignore
    canvas.copy_pixmap(0, 0, *src);
    EXPECT_EQ(canvas.pixmap().pixel(0, 0), 0x80000080u);
    EXPECT_EQ(canvas.pixmap().pixel(2, 0), 0x80000080u);
    EXPECT_EQ(canvas.pixmap().pixel(3, 0), opaque_white);
}

TEST(RefusedGeometry, NonFiniteOrNegativeRectanglesDrawNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float x, y, w, h;
    };
    const Case cases[] = {
        {"NaN x", nan, 0, 4, 4},     {"NaN width", 0, 0, nan, 4}, {"infinite width", 0, 0, inf, 4},
        {"negative width", 4, 0, -4, 4}, {"negative height", 0, 4, 4, -4}, {"-inf y", 0, -inf, 4, 4},
        {"overflowing edge", 3e38f, 0, 3e38f, 4},
    };
    // In the last row both x and width are finite, but their sum 6e38 exceeds the float range and
    // becomes infinite. Checking the four inputs alone would let it through.
    for (const Case& c : cases) {
        Canvas canvas = canvas_of(8, 8);
        canvas.fill_rect(c.x, c.y, c.w, c.h, Color(0xFF0000FF));
        canvas.fill_rounded_rect(c.x, c.y, c.w, c.h, 2, Color(0xFF0000FF));
        // The path is refused outright, with no value returned, even at radius 0 where only the
        // plain rectangle would be needed.
        EXPECT_FALSE(rounded_rect_path(c.x, c.y, c.w, c.h, 0).has_value()) << c.name;
        for (std::uint32_t y = 0; y < 8; ++y)
            for (std::uint32_t x = 0; x < 8; ++x) ASSERT_EQ(canvas.pixmap().pixel(x, y), 0u) << c.name;
    }
}

TEST(RoundedRectPath, Radius) {
    // (0, 0, 10, 4, 8): r = 2; the first point is (r, 0).
    auto p = rounded_rect_path(0, 0, 10, 4, 8);
    ASSERT_TRUE(p);
    // The asked radius 8 is cut to half the shorter side, 4 / 2 = 2, so the outline starts at x =
    // 2 on the top edge.
    EXPECT_EQ(p->points()[0], (Point{2, 0}));
    EXPECT_EQ(p->bounds(), (Edges{0, 0, 10, 4}));
    // A NaN radius loses both comparisons, so half the shorter side is kept.
    auto from_nan = rounded_rect_path(0, 0, 10, 4, std::numeric_limits<float>::quiet_NaN());
    ASSERT_TRUE(from_nan);
    EXPECT_EQ(*from_nan, *rounded_rect_path(0, 0, 10, 4, 2));
    // Zero and negative radii must give the very path Path::rect builds, not a rounded one with
    // corners of no size.
    for (float r : {0.0f, -3.0f}) {
        auto plain = rounded_rect_path(1, 2, 10, 4, r);
        ASSERT_TRUE(plain);
        EXPECT_EQ(*plain, *Path::rect(1, 2, 10, 4));
    }
}

TEST(FillRect, OpaqueAlignedRectangleIsExact) {
    Canvas canvas = canvas_of(8, 8);
    // Whole-number edges cover columns and rows 2 to 5 completely, so there is no partly covered
    // border and (6, 6) stays empty.
    canvas.fill_rect(2, 2, 4, 4, Color(0xFF0000FF));
    EXPECT_EQ(canvas.pixmap().pixel(2, 2), opaque_red);
    EXPECT_EQ(canvas.pixmap().pixel(5, 5), opaque_red);
    EXPECT_EQ(canvas.pixmap().pixel(6, 6), 0u);
    // The canvas is moved from here and must not be used afterwards; its pixels live on in the
    // returned pixmap.
    Pixmap out = std::move(canvas).into_pixmap();
    EXPECT_EQ(out.pixel(3, 3), opaque_red);
}

TEST(PixmapSize, CappedAtEverySide) {
    // A side must lie between 1 and 8192. Each side is checked by itself: 1 x 1000000 is refused
    // although the other side is as small as it can be.
    EXPECT_FALSE(Pixmap::create(0, 16));
    EXPECT_FALSE(Pixmap::create(8193, 1));
    EXPECT_FALSE(Pixmap::create(1, 1000000));
    EXPECT_TRUE(Pixmap::create(8192, 1));
    // make reports why it failed, where the create calls above are only tested for having a
    // result.
    auto made = Pixmap::make(0, 16);
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error().describe(), "invalid bitmap size 0x16");
}

}  // namespace
}  // namespace tessaline

namespace tessaline {
namespace {

// Shapes and single pixels are drawn in turn, and each call must see what the one before it wrote.
// If one kind of drawing were held back and applied later, pixel 1 would end up red or pixel 2
// plain blue.
TEST(MixedDrawing, ShapesAndPixelsSeeEachOthersWrites) {
    Canvas canvas = testing::canvas_of(4, 1);
    canvas.fill_rect(0, 0, 2, 1, Color(0xFF0000FFu));
    canvas.blend_pixel(1, 0, 0xFF00FF00u);       // over the shape's pixel
    canvas.blend_pixel(2, 0, 0xFFFF0000u);
    canvas.fill_rect(2, 0, 2, 1, Color(0x80FFFFFFu));  // half white over the pixel just written
    canvas.blend_pixel(3, 0, 0x00000000u);
    Pixmap p = std::move(canvas).into_pixmap();
    EXPECT_EQ(p.pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(p.pixel(1, 0), 0xFF00FF00u);
    // Alpha 128 white adds 128 to each channel and 127/255 of the blue below remains: blue is 128
    // + 127 = 255 and red 128 + 0 = 128.
    const std::uint32_t over_blue = p.pixel(2, 0);
    EXPECT_EQ(over_blue >> 24, 255u);
    EXPECT_GT(over_blue >> 16 & 0xFF, 250u);     // blue stays
    EXPECT_NEAR(double(over_blue & 0xFF), 128.0, 1.0);  // red rises to half
    // Nothing lay under pixel 3, so half white leaves about 128 there, and the fully transparent
    // blend after it must not change that.
    EXPECT_NEAR(double(p.pixel(3, 0) & 0xFF), 128.0, 1.0);
}

}  // namespace
}  // namespace tessaline
