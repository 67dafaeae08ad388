// Box drawing: fills, gradients' geometry, borders, outsets, recolouring
// and nine-slices.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tessaline/paint/box.hpp"

namespace tessaline::scene::draw {
namespace {

// Pixels hold alpha in the top byte and red in the lowest, with blue in bits 16 to 23. The channel
// shifts further down rely on this order.
constexpr std::uint32_t opaque_red = 0xFF0000FFu;
constexpr std::uint32_t opaque_blue = 0xFFFF0000u;

// The result of create() is dereferenced unchecked, so w and h must be a size it accepts. Tests
// compare untouched pixels with 0, which is what a new canvas holds.
Canvas blank(std::uint32_t w, std::uint32_t h) { return Canvas(std::move(*Pixmap::create(w, h))); }

BoxContent solid(Color c, float radius = 0) { return BoxContent{Fill{Fill::Solid{c}}, radius, std::nullopt}; }

TEST(NineSlice, Grid) {
    struct Case {
        const char* name;
        Rect rect;
        std::uint32_t w, h;
        // Listed as top, right, bottom, left. In the offset case {4, 6, 8, 2} puts the columns at
        // 5 + 2 = 7 and 55 - 6 = 49, and the rows at 7 + 4 = 11 and 57 - 8 = 49.
        Insets insets;
        float scale;
        // Four boundaries enclose three bands; two equal neighbours mean an empty band.
        float columns[4];
        float rows[4];
    };
    const Case cases[] = {
        // kx = 20 / 15: both 10-pixel corners shrink to 7.5, rounded to 8;
        // the middle column is then empty.
        {"30 square into 15 x 100", {0, 0, 15, 100}, 30, 30, {10, 10, 10, 10}, 1, {0, 8, 8, 15}, {0, 10, 90, 100}},
        {"scale 2 halves the corners", {0, 0, 100, 100}, 30, 30, {10, 10, 10, 10}, 2, {0, 5, 95, 100}, {0, 5, 95, 100}},
        // Scale 0 makes insets huge; kx and ky then shrink them to fit exactly.
        {"scale 0", {0, 0, 40, 20}, 30, 30, {10, 10, 10, 10}, 0, {0, 20, 20, 40}, {0, 10, 10, 20}},
        {"offset rect", {5, 7, 50, 50}, 30, 30, {4, 6, 8, 2}, 1, {5, 7, 49, 55}, {7, 11, 49, 57}},
    };
    for (const Case& c : cases) {
        NineSliceGrid g = nine_slice_grid(c.rect, c.w, c.h, c.insets, c.scale);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(g.target_columns[i], c.columns[i]) << c.name << " column " << i;
            EXPECT_EQ(g.target_rows[i], c.rows[i]) << c.name << " row " << i;
        }
        // Source boundaries stay in bitmap pixels, whatever the scale or the shrinking did to the
        // target ones.
        EXPECT_EQ(g.source_columns[1], c.insets.left) << c.name;
        EXPECT_EQ(g.source_columns[2], float(c.w) - c.insets.right) << c.name;
    }
}

TEST(NineSlice, UniformMiddleIsFilledUnpremultiplied) {
    // A 3 x 3 bitmap: red corners and edges, a half-transparent grey middle
    // (premultiplied channel 64 at alpha 128: straight 128).
    auto bitmap = Pixmap::create(3, 3);
    bitmap->fill(opaque_red);
    bitmap->set_pixel(1, 1, 0x80404040u);
    SharedPixmap shared = std::make_shared<const Pixmap>(std::move(*bitmap));
    Canvas canvas = blank(30, 30);
    draw_nine_slice(canvas, {0, 0, 30, 30}, shared, {1, 1, 1, 1}, 1, nullptr);
    // The middle pixel is stretched over 28 x 28. Filling with it means going to straight colour
    // and back: 64 * 255 / 128 gives 128, and 128 * 128 / 255 gives 64 again. Taking 64 as already
    // straight would darken it to 32.
    EXPECT_EQ(canvas.pixmap().pixel(15, 15), 0x80404040u);
    EXPECT_EQ(canvas.pixmap().pixel(0, 0), opaque_red);
    EXPECT_EQ(canvas.pixmap().pixel(15, 0), opaque_red);
    EXPECT_EQ(canvas.pixmap().pixel(29, 29), opaque_red);
}

TEST(NineSlice, InsetsOutsideTheBitmapDrawWhatExists) {
    auto bitmap = Pixmap::create(4, 4);
    bitmap->fill(opaque_blue);
    SharedPixmap shared = std::make_shared<const Pixmap>(std::move(*bitmap));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In turn: negative, wider than the 4-pixel bitmap, NaN on two sides, and one huge value. No
    // pixels are compared; the calls have to return.
    for (Insets in : {Insets{-5, -5, -5, -5}, Insets{50, 50, 50, 50}, Insets{nan, 1, nan, 1}, Insets{1e30f, 0, 0, 0}}) {
        Canvas canvas = blank(20, 20);
        draw_nine_slice(canvas, {0, 0, 20, 20}, shared, in, 1, nullptr);
    }
}

TEST(GradientGeometry, LinearAndRadial) {
    struct Case {
        float angle;
        Point start, end;
    };
    // Angles turn clockwise from straight up. With y growing downwards, 0 starts at the bottom
    // edge (y = 20) and ends at the top, while 90 runs from left to right.
    const Case cases[] = {
        {90, {0, 10}, {100, 10}},
        {0, {50, 20}, {50, 0}},
        {180, {50, 0}, {50, 20}},
    };
    for (const Case& c : cases) {
        GradientLine line = linear_gradient_line({0, 0, 100, 20}, c.angle);
        EXPECT_NEAR(line.start.x, c.start.x, 1e-4) << c.angle;
        EXPECT_NEAR(line.start.y, c.start.y, 1e-4) << c.angle;
        EXPECT_NEAR(line.end.x, c.end.x, 1e-4) << c.angle;
        EXPECT_NEAR(line.end.y, c.end.y, 1e-4) << c.angle;
    }
    // The distance from the centre to a corner: sides of 30 and 40 give 50, so the circle just
    // reaches all four corners.
    EXPECT_EQ(radial_gradient_radius({0, 0, 60, 80}, 0.5f, 0.5f), 50);
}

TEST(DrawBox, LinearFillRunsAlongTheAngle) {
    Canvas canvas = blank(100, 20);
    BoxContent box{Fill{Fill::Linear{90, {{Color(opaque_red), 0}, {Color(opaque_blue), 1}}}}, 0, std::nullopt};
    draw_box(canvas, {0, 0, 100, 20}, box);
    const Pixmap& p = canvas.pixmap();
    // The centre of pixel 1 lies 1.5% along the line, so red is near 251; the bound of 240 leaves
    // room for rounding.
    EXPECT_GT(p.pixel(1, 10) & 0xFF, 240u);           // red at the left
    EXPECT_GT(p.pixel(98, 10) >> 16 & 0xFF, 240u);    // blue at the right
    EXPECT_EQ(p.pixel(50, 0), p.pixel(50, 19));        // constant down a column
    // No stops: the rasteriser makes no gradient, nothing is drawn.
    Canvas empty = blank(10, 10);
    draw_box(empty, {0, 0, 10, 10}, BoxContent{Fill{Fill::Linear{0, {}}}, 0, std::nullopt});
    EXPECT_EQ(empty.pixmap().pixel(5, 5), 0u);
}

TEST(DrawBox, SquareAndRoundedSolid) {
    Canvas square = blank(40, 40);
    draw_box(square, {0, 0, 40, 40}, solid(Color(opaque_red)));
    EXPECT_EQ(square.pixmap().pixel(0, 0), opaque_red);
    Canvas rounded = blank(40, 40);
    draw_box(rounded, {0, 0, 40, 40}, solid(Color(opaque_red), 8));
    // The arc's centre is (8, 8), and even the pixel's nearest point to it, (1, 1), is about 9.9
    // away. The pixel is therefore wholly outside and must be exactly 0. At x = 8 the straight
    // edge begins, so that pixel is fully covered.
    EXPECT_EQ(rounded.pixmap().pixel(0, 0), 0u);
    EXPECT_EQ(rounded.pixmap().pixel(8, 0), opaque_red);
    EXPECT_EQ(rounded.pixmap().pixel(20, 20), opaque_red);
}

TEST(DrawBox, BorderLiesInside) {
    struct Case {
        const char* name;
        float width, radius;
        bool border_at_edge;
        // An exact arc of radius 0.5 would still shave about 5% off the corner pixel, so comparing
        // for full blue demands a truly square corner there. With radius 6 the same pixel lies
        // wholly outside the arc.
        bool corner_painted;
    };
    const Case cases[] = {
        {"width 2 radius 6", 2, 6, true, false},
        {"width 0 draws no border", 0, 6, false, false},
        {"radius 0.5 with width 2: square corners", 2, 0.5f, true, true},
    };
    for (const Case& c : cases) {
        Canvas canvas = blank(40, 20);
        BoxContent box{Fill{Fill::None{}}, c.radius, Border{c.width, Color(opaque_blue)}};
        draw_box(canvas, {0, 0, 40, 20}, box);
        const Pixmap& p = canvas.pixmap();
        EXPECT_EQ(p.pixel(0, 10) == opaque_blue, c.border_at_edge) << c.name;
        // The box fills the canvas, so a 2-wide stroke centred on its edge would leave this second
        // column unpainted.
        EXPECT_EQ(p.pixel(1, 10) == opaque_blue, c.border_at_edge) << c.name;
        EXPECT_EQ(p.pixel(2, 10), 0u) << c.name;  // inside the border: no fill
        EXPECT_EQ(p.pixel(0, 0) == opaque_blue, c.corner_painted) << c.name;
    }
}

TEST(DrawBox, Outset) {
    Canvas canvas = blank(40, 40);
    // Grows by 3 on every side: 10 - 3 = 7 is the first painted pixel, and 30 + 3 = 33 the first
    // one past the end.
    draw_box_outset(canvas, {10, 10, 20, 20}, solid(Color(opaque_red)), 3);
    const Pixmap& p = canvas.pixmap();
    EXPECT_EQ(p.pixel(7, 7), opaque_red);
    EXPECT_EQ(p.pixel(6, 6), 0u);
    EXPECT_EQ(p.pixel(32, 32), opaque_red);
    EXPECT_EQ(p.pixel(33, 33), 0u);
    // A rounded box's radius grows with it: 4 + 3 = 7, so (7, 7) is cut.
    Canvas rounded = blank(40, 40);
    draw_box_outset(rounded, {10, 10, 20, 20}, solid(Color(opaque_red), 4), 3);
    EXPECT_EQ(rounded.pixmap().pixel(7, 7), 0u);
    // The middle of the top edge, far from the arcs, shows that the rounded box did grow by the
    // full 3.
    EXPECT_EQ(rounded.pixmap().pixel(20, 7), opaque_red);
}

TEST(DrawBox, RefusedRectanglesDrawNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto bitmap = std::make_shared<const Pixmap>(std::move(*Pixmap::create(2, 2)));
    const BoxContent boxes[] = {
        solid(Color(opaque_red)),
        solid(Color(opaque_red), 4),
        BoxContent{Fill{Fill::Linear{90, {{Color(opaque_red), 0}}}}, 2, Border{2, Color(opaque_blue)}},
        BoxContent{Fill{Fill::Image{bitmap, true, 1, {1, 1, 1, 1}}}, 3, std::nullopt},
    };
    // Each has one bad member: NaN, infinite or negative. The -0.5 height must be refused as it
    // is, not rounded to 0 first.
    const Rect rects[] = {{nan, 0, 10, 10}, {0, 0, -10, 10}, {0, 0, 10, inf}, {-inf, 0, 10, 10}, {0, 0, 10, -0.5f}};
    for (const BoxContent& box : boxes) {
        for (Rect r : rects) {
            Canvas canvas = blank(16, 16);
            draw_box(canvas, r, box);
            // Checks the whole canvas, as a mishandled rectangle could leave paint anywhere.
            for (std::uint32_t y = 0; y < 16; ++y)
                for (std::uint32_t x = 0; x < 16; ++x) ASSERT_EQ(canvas.pixmap().pixel(x, y), 0u);
        }
    }
}

TEST(Recolor, KeepsGradientsAndBorders) {
    const Color c = Color(0xFF00FF00u);
    BoxContent none{Fill{Fill::None{}}, 0, Border{1, Color(opaque_red)}};
    BoxContent r = recolor(none, c);
    // An empty fill becomes a solid one, so recolouring also paints a box that had only a border.
    ASSERT_TRUE(std::holds_alternative<Fill::Solid>(r.fill.value));
    EXPECT_EQ(std::get<Fill::Solid>(r.fill.value).color, c);
    EXPECT_EQ(r.border->color, Color(opaque_red));
    BoxContent grad{Fill{Fill::Linear{0, {{Color(opaque_red), 0}}}}, 0, std::nullopt};
    EXPECT_TRUE(std::holds_alternative<Fill::Linear>(recolor(grad, c).fill.value));
    EXPECT_EQ(std::get<Fill::Solid>(recolor(solid(Color(opaque_red)), c).fill.value).color, c);
}

TEST(RoundedRectMask, OnlyForARadius) {
    EXPECT_FALSE(rounded_rect_mask(16, 16, {0, 0, 16, 16}, 0));
    // A canvas without width gives no mask even though the radius is valid, so callers must test
    // the result before using it.
    EXPECT_FALSE(rounded_rect_mask(0, 16, {0, 0, 16, 16}, 4));
    auto m = rounded_rect_mask(16, 16, {0, 0, 16, 16}, 4);
    ASSERT_TRUE(m);
    // With radius 4 the corner pixel is wholly outside: (1, 1) is about 4.24 from the arc's centre
    // at (4, 4).
    EXPECT_EQ(m->at(0, 0), 0);
    EXPECT_EQ(m->at(8, 8), 255);
}

}  // namespace
}  // namespace tessaline::scene::draw
