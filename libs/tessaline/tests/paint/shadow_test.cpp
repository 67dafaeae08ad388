// Shadow masks: their region, the blur, drop and inset shapes, and the caps
// that keep theme numbers from sizing bitmaps without bound.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "tessaline/paint/shadow.hpp"

namespace tessaline::shadow {
namespace {

// The shape of a square box: its rectangle grown by the spread.
const auto paint_box = [](Canvas& canvas, Rect r, float spread) -> Result<void> {
    // The origin moves back by the spread and each side grows by twice that, so the centre stays
    // put: {10, 10, 20, 20} with spread -1 becomes {11, 11, 18, 18}.
    canvas.fill_rect(r.x - spread, r.y - spread, r.width + 2 * spread, r.height + 2 * spread, Color(0xFFFFFFFF));
    return {};
};

TEST(BoxFilter, OnePassOverASinglePixel) {
    std::vector<std::uint8_t> line{0, 0, 255, 0, 0, 0, 0};
    // Radius 1 gives a window of three, so the lone 255 at index 2 reaches indices 1 to 3 as 255 /
    // 3 = 85 each.
    box_filter(line, 1);
    EXPECT_EQ(line, (std::vector<std::uint8_t>{0, 85, 85, 85, 0, 0, 0}));
}

TEST(BoxFilter, RadiusLongerThanTheLine) {
    std::vector<std::uint8_t> line{255, 255, 255};
    // (765 + 10) div 21 = 36 everywhere: values past the ends count as 0.
    box_filter(line, 10);
    // The divisor stays at the full window of 21 even though three values exist; dividing by the
    // values present would leave 255.
    EXPECT_EQ(line, (std::vector<std::uint8_t>{36, 36, 36}));
}

TEST(BoxBlur, ZeroBlurStillSoftens) {
    std::vector<std::uint8_t> bytes(5 * 5, 255);
    box_blur(bytes, 5, 5, 0);
    EXPECT_LT(bytes[0], 255);
    // The centre is three steps from the nearest outside pixel, so one pass of radius 1 would
    // leave it at 255. It drops only if the blur as a whole reaches at least three pixels.
    EXPECT_LT(bytes[2 * 5 + 2], 255);
    EXPECT_GT(bytes[2 * 5 + 2], bytes[0]);
}

TEST(ShadowMask, Region) {
    // The fields x, y, w and h count only when present is true; the absent case fills them with
    // zeros that are never compared.
    struct Case {
        const char* name;
        Rect rect;
        Shadow shadow;
        bool present;
        std::int32_t x, y, w, h;
    };
    // The region is the moved rect widened by m, rounded outwards and cut to the 64 x 64 canvas.
    // For blur 2 and spread -1, m = 5 fits 2 * 2 + 1, so x = 10 + 3 - 5 = 8, y = 10 + 4 - 5 = 9
    // and each side is 20 + 10 = 30. The rect at (-5, 50) spans -5 to 15 and 50 to 70, which
    // leaves 15 x 14.
    const Case cases[] = {
        {"m = 0: the integer bounds", {10, 10, 20, 20}, {}, true, 10, 10, 20, 20},
        {"fractional rect rounds out", {10.5f, 10.5f, 20, 20}, {}, true, 10, 10, 21, 21},
        {"blur 2 spread -1: m = 5, offset moves it", {10, 10, 20, 20}, {3, 4, 2, -1, Color(), false}, true, 8, 9, 30, 30},
        {"wholly left of the canvas", {-40, 10, 20, 20}, {}, false, 0, 0, 0, 0},
        {"partly outside: clipped to the canvas", {-5, 50, 20, 20}, {}, true, 0, 50, 15, 14},
        {"inset ignores the offset for the region", {10, 10, 20, 20}, {0, 30, 0, 0, Color(), true}, true, 10, 10, 20, 20},
    };
    for (const Case& c : cases) {
        auto m = shadow_mask(64, 64, c.rect, c.shadow, paint_box);
        ASSERT_TRUE(m.ok()) << c.name;
        ASSERT_EQ(m->has_value(), c.present) << c.name;
        // A shadow off the canvas is a success without a mask, so the optional is empty here and
        // must not be dereferenced.
        if (!c.present) continue;
        const ShadowMask& mask = **m;
        EXPECT_EQ(mask.x, c.x) << c.name;
        EXPECT_EQ(mask.y, c.y) << c.name;
        EXPECT_EQ(mask.width, c.w) << c.name;
        EXPECT_EQ(mask.height, c.h) << c.name;
        EXPECT_EQ(mask.coverage.size(), std::size_t(c.w) * std::size_t(c.h)) << c.name;
    }
}

TEST(ShadowMask, DropShadowSoftensItsEdge) {
    auto m = shadow_mask(64, 64, {10, 10, 20, 20}, {}, paint_box);
    ASSERT_TRUE(m.ok() && m->has_value());
    const ShadowMask& mask = **m;
    EXPECT_LT(mask.coverage[0], 255);
    // Row 10, column 10 of a mask 20 wide: far enough from every edge for the blur to leave it
    // full.
    EXPECT_EQ(mask.coverage[10 * 20 + 10], 255);
}

TEST(ShadowMask, InsetIsStrongestAlongTheTopInside) {
    // The offset of 4 moves the shape from rows 10 to 29 down to rows 14 to 33, which leaves a
    // band along the top inside the node for the shadow.
    Shadow s{0, 4, 4, 0, Color(0xFF000000), true};
    auto m = shadow_mask(64, 64, {10, 10, 20, 20}, s, paint_box);
    ASSERT_TRUE(m.ok() && m->has_value());
    const ShadowMask& mask = **m;
    // Takes canvas coordinates and turns them into a row-major index, with the mask's width as the
    // stride. It checks no range, so points must lie inside the region, as (5, 20) does only
    // thanks to the margin.
    auto at = [&](std::int32_t cx, std::int32_t cy) { return mask.coverage[std::size_t((cy - mask.y) * mask.width + (cx - mask.x))]; };
    EXPECT_GT(at(20, 10), 100);      // the top edge inside the node
    EXPECT_GT(at(20, 10), at(20, 20));  // stronger there than in the middle
    EXPECT_GT(at(20, 10), at(20, 29));  // and than at the bottom
    EXPECT_EQ(at(20, 20), 0);
    // Outside the node's own shape nothing: the region is the node's bounds
    // widened by m = 8, clipped to the canvas.
    EXPECT_EQ(mask.x, 2);
    EXPECT_EQ(at(5, 20), 0);
    EXPECT_EQ(at(20, 5), 0);
}

TEST(ShadowMask, ThemeNumbersCannotSizeBitmapsWithoutBound) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        Shadow shadow;
    };
    const Case cases[] = {
        {"blur 1e6", {0, 0, 1e6f, 0, Color(), false}},
        {"spread 1e6", {0, 0, 0, 1e6f, Color(), false}},
        {"spread -1e6", {0, 0, 0, -1e6f, Color(), false}},
        {"blur NaN", {0, 0, nan, 0, Color(), false}},
        {"blur inf", {0, 0, inf, 0, Color(), false}},
        {"offset 1e30", {1e30f, 0, 4, 0, Color(), false}},
        {"inset blur 1e9", {0, 4, 1e9f, 1e9f, Color(), true}},
    };
    for (const Case& c : cases) {
        auto m = shadow_mask(64, 64, {10, 10, 20, 20}, c.shadow, paint_box);
        ASSERT_TRUE(m.ok()) << c.name;
        // No mask at all is also a fair answer to such numbers; what counts is that a mask, if
        // made, stays within the canvas.
        if (!m->has_value()) continue;
        EXPECT_LE((*m)->width, 64) << c.name;
        EXPECT_LE((*m)->height, 64) << c.name;
    }
    // A canvas beyond the cap is refused with the size, not allocated.
    auto huge = shadow_mask(1'000'000, 1'000'000, {10, 10, 20, 20}, {0, 0, 1e6f, 0, Color(), false}, paint_box);
    // Clipping to the canvas is no limit when the canvas itself is huge, so the size has to be
    // refused through the error.
    ASSERT_FALSE(huge.ok());
    EXPECT_EQ(huge.error().describe(), "invalid bitmap size 1000000x1000000");
}

TEST(ShadowMask, PainterErrorIsReturned) {
    auto failing = [](Canvas&, Rect, float) -> Result<void> { return veltrana::base::err(Error::layout("no shape")); };
    // The rect lies on the canvas, so a mask is due and the painter has to run.
    auto m = shadow_mask(64, 64, {10, 10, 20, 20}, {}, failing);
    ASSERT_FALSE(m.ok());
    EXPECT_EQ(m.error(), Error::layout("no shape"));
}

}  // namespace
}  // namespace tessaline::shadow
