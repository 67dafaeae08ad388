// The clip stack: rectangles, inner areas, masks and the choice of how each
// shape and pixel is clipped.

#include <gtest/gtest.h>

#include <limits>

#include "support.hpp"
#include "tessaline/canvas/canvas.hpp"

namespace tessaline {
namespace {

using canvas::clip::MaskState;
using canvas::clip::ShapeClip;
using testing::canvas_of;
using testing::opaque_red;

TEST(PushClip, BoundsAndInner) {
    struct Case {
        const char* name;
        float x, y, w, h, r;
        IntRect bounds;
        Edges inner;
        bool needs_mask;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"aligned square", 10, 10, 20, 20, 0, {10, 10, 30, 30}, {10, 10, 30, 30}, false},
        {"half-pixel x", 10.5f, 10, 20, 20, 0, {10, 10, 31, 30}, {11, 10, 30, 30}, true},
        {"rounded", 0, 0, 40, 20, 4, {0, 0, 40, 20}, {4, 4, 36, 16}, true},
        {"radius beyond half side", 0, 0, 40, 20, 50, {0, 0, 40, 20}, {10, 10, 30, 10}, true},
        {"width 0", 5, 5, 0, 10, 0, {0, 0, 0, 0}, {5, 5, 5, 15}, false},
        {"negative height", 5, 5, 10, -3, 0, {0, 0, 0, 0}, {5, 5, 15, 5}, false},
        {"huge saturates", 0, 0, inf, 10, 0, {0, 0, std::numeric_limits<std::int32_t>::max(), 10}, {0, 0, inf, 10}, false},
    };
    for (const Case& c : cases) {
        Canvas canvas = canvas_of(64, 64);
        canvas.push_clip(c.x, c.y, c.w, c.h, c.r);
        const auto* t = canvas.top_clip();
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(t->bounds, c.bounds) << c.name;
        EXPECT_EQ(t->inner, c.inner) << c.name;
        EXPECT_EQ(t->needs_mask, c.needs_mask) << c.name;
        EXPECT_EQ(t->mask_state, MaskState::NotBuilt) << c.name;
        EXPECT_EQ(t->paths.size(), 1u) << c.name;
    }
}

TEST(PushClip, NestedClipsIntersect) {
    Canvas canvas = canvas_of(64, 64);
    canvas.push_clip(0, 0, 40, 40, 8);
    canvas.push_clip(20, 10, 40, 20, 6);
    const auto* t = canvas.top_clip();
    EXPECT_EQ(t->bounds, (IntRect{20, 10, 40, 30}));
    EXPECT_EQ(t->paths.size(), 2u);
    EXPECT_TRUE(t->needs_mask);
    // In the first clip, outside the second: untouched.
    canvas.blend_pixel(5, 20, opaque_red);
    // In both.
    canvas.blend_pixel(30, 20, opaque_red);
    EXPECT_EQ(canvas.pixmap().pixel(5, 20), 0u);
    EXPECT_EQ(canvas.pixmap().pixel(30, 20), opaque_red);
    // The rounded corner of the second clip lets nothing through at (20, 10).
    canvas.blend_pixel(20, 10, opaque_red);
    EXPECT_EQ(canvas.pixmap().pixel(20, 10), 0u);
    canvas.pop_clip();
    EXPECT_EQ(canvas.clip_depth(), 1u);
    canvas.pop_clip();
    canvas.pop_clip();  // an empty stack: nothing happens
    EXPECT_EQ(canvas.clip_depth(), 0u);
}

TEST(ShapeClipChoice, AlignedClip) {
    struct Case {
        const char* name;
        float x, y, w, h;
        ShapeClip expected;
    };
    const Case cases[] = {
        {"inside the inner area", 12, 12, 5, 5, ShapeClip::Unmasked},
        {"across the edge", 0, 0, 15, 15, ShapeClip::Masked},
        {"outside", 40, 40, 5, 5, ShapeClip::Nothing},
    };
    for (const Case& c : cases) {
        Canvas canvas = canvas_of(64, 64);
        canvas.push_clip(10, 10, 20, 20, 0);
        canvas.fill_rect(c.x, c.y, c.w, c.h, Color(0xFF0000FF));
        EXPECT_EQ(canvas.last_shape_clip(), c.expected) << c.name;
        // A clip on whole pixels is its rectangle: even the crossing shape
        // is confined to it without a canvas-sized mask.
        EXPECT_EQ(canvas.top_clip()->mask_state, MaskState::NotBuilt) << c.name;
    }
    // A rounded clip has no such rectangle: the crossing shape builds it.
    Canvas rounded = canvas_of(64, 64);
    rounded.push_clip(10, 10, 20, 20, 6);
    rounded.fill_rect(0, 0, 15, 15, Color(0xFF0000FF));
    EXPECT_EQ(rounded.last_shape_clip(), ShapeClip::Masked);
    EXPECT_EQ(rounded.top_clip()->mask_state, MaskState::Built);
    EXPECT_EQ(rounded.pixmap().pixel(10, 10), 0u);  // outside the rounded corner
    EXPECT_EQ(rounded.pixmap().pixel(14, 14), opaque_red);
}

TEST(ShapeClipChoice, AlignedClipPixels) {
    Canvas canvas = canvas_of(64, 64);
    canvas.push_clip(10, 10, 20, 20, 0);
    canvas.fill_rect(0, 0, 15, 15, Color(0xFF0000FF));
    EXPECT_EQ(canvas.pixmap().pixel(9, 9), 0u);
    EXPECT_EQ(canvas.pixmap().pixel(10, 10), opaque_red);
    EXPECT_EQ(canvas.pixmap().pixel(14, 14), opaque_red);
    EXPECT_EQ(canvas.pixmap().pixel(15, 15), 0u);
    // Pixel drawing under an aligned square clip never builds a mask.
    Canvas other = canvas_of(64, 64);
    other.push_clip(10, 10, 20, 20, 0);
    other.blend_pixel(12, 12, opaque_red);
    EXPECT_EQ(other.top_clip()->mask_state, MaskState::NotBuilt);
}

TEST(ShapeClipChoice, EmptyClipLetsNothingThrough) {
    Canvas canvas = canvas_of(16, 16);
    canvas.push_clip(2, 2, 0, 10, 0);
    canvas.fill_rect(0, 0, 16, 16, Color(0xFF0000FF));
    canvas.blend_pixel(3, 3, opaque_red);
    std::vector<std::uint8_t> cov(256, 255);
    canvas.fill_coverage(0, 0, 16, 16, cov, Color(0xFF0000FF));
    for (std::uint32_t y = 0; y < 16; ++y)
        for (std::uint32_t x = 0; x < 16; ++x) ASSERT_EQ(canvas.pixmap().pixel(x, y), 0u) << x << "," << y;
}

}  // namespace
}  // namespace tessaline

namespace tessaline {
namespace {

TEST(ShaderFill, CallerMaskMeetsTheClip) {
    // The caller's mask opens the left half; the clip opens x 8-16 with a
    // half-pixel edge, so it needs a mask of its own.
    auto caller = Mask::create(24, 8);
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 12; ++x) caller->at(x, y) = 255;
    Canvas canvas = testing::canvas_of(24, 8);
    canvas.push_clip(8, 0, 8.5f, 8, 0);
    auto path = Path::rect(0, 0, 24, 8);
    canvas.fill_path_with_shader(*path, SolidShader{Color(0xFF0000FF)}, &*caller);
    EXPECT_EQ(canvas.last_shape_clip(), canvas::clip::ShapeClip::Masked);
    // Used for this call only: the entry's own mask was not built.
    EXPECT_EQ(canvas.top_clip()->mask_state, canvas::clip::MaskState::NotBuilt);
    const Pixmap& p = canvas.pixmap();
    EXPECT_EQ(p.pixel(7, 4), 0u);           // outside the clip
    EXPECT_EQ(p.pixel(8, 4), testing::opaque_red);   // in both
    EXPECT_EQ(p.pixel(11, 4), testing::opaque_red);
    EXPECT_EQ(p.pixel(12, 4), 0u);          // outside the caller's mask
    // Inside the clip's inner area the caller's mask alone applies.
    Canvas inner = testing::canvas_of(24, 8);
    inner.push_clip(0, 0, 24, 8, 0);
    auto small = Path::rect(4, 2, 12, 4);
    inner.fill_path_with_shader(*small, SolidShader{Color(0xFF0000FF)}, &*caller);
    EXPECT_EQ(inner.last_shape_clip(), canvas::clip::ShapeClip::Unmasked);
    EXPECT_EQ(inner.pixmap().pixel(10, 3), testing::opaque_red);
    EXPECT_EQ(inner.pixmap().pixel(13, 3), 0u);
}

TEST(DrawImage, ThroughARoundedClipAndAtHalfOpacity) {
    auto image = Pixmap::create(20, 20);
    image->fill(testing::opaque_red);
    Canvas canvas = testing::canvas_of(20, 20);
    canvas.push_clip(0, 0, 20, 20, 8);
    canvas.draw_image(0, 0, *image, 0.5f);
    EXPECT_EQ(canvas.pixmap().pixel(0, 0), 0u);                  // cut by the corner
    EXPECT_EQ(canvas.pixmap().pixel(10, 10) >> 24, 128u);        // half opacity
    canvas.draw_image(0, 0, *image, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(canvas.pixmap().pixel(10, 10) >> 24, 128u);        // NaN draws nothing
}

}  // namespace
}  // namespace tessaline
