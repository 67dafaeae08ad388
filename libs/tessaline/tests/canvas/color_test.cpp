// Colour mixing and premultiplication, and the error texts of the toolkit.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tessaline/canvas/pixel_math.hpp"
#include "tessaline/color.hpp"
#include "tessaline/error.hpp"

namespace tessaline {
namespace {

// Checks colour mixing, the integer pixel arithmetic under it and the texts errors give for
// themselves. Most tests walk a table of named inputs and compare whole packed values, so a wrong
// alpha or a stray colour under alpha 0 fails as well. Colours are packed with red in the lowest
// byte and alpha in the highest, so 0xFF0000FF is opaque red. The blending cases use premultiplied
// pixels, where no channel should exceed alpha.
TEST(ColorMix, WorkedExamples) {
    struct Case {
        const char* name;
        Color from, to;
        float t;
        Color expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        // 127.5 rounds away from zero to 128 in both channels.
        {"red to blue halfway", Color(0xFF0000FF), Color(0xFFFF0000), 0.5f, Color::rgba(128, 0, 128, 255)},
        {"start", Color(0xFF0000FF), Color(0xFFFF0000), 0.0f, Color(0xFF0000FF)},
        {"end", Color(0xFF0000FF), Color(0xFFFF0000), 1.0f, Color(0xFFFF0000)},
        {"both transparent gives to, transparent", Color(0x00112233), Color(0x00445566), 0.5f, Color(0x00445566)},
        // Extrapolation clamps each channel: red 255 - 2*255 < 0, blue 2*255 > 255.
        {"t = 2 clamps", Color(0xFF0000FF), Color(0xFFFF0000), 2.0f, Color::rgba(0, 0, 255, 255)},
        // Premultiplied: fading to transparent keeps the colour, not black.
        {"to transparent keeps hue", Color::rgba(200, 100, 50, 255), Color(0), 0.5f, Color::rgba(200, 100, 50, 128)},
        {"NaN t gives 0 channels", Color(0xFF0000FF), Color(0xFFFF0000), nan, Color(0)},
    };
    for (const Case& c : cases) {
        // The packed value is compared, not the visible colour: with both ends transparent the
        // result must still be 0x00445566, although alpha 0 hides it.
        EXPECT_EQ(Color::mix(c.from, c.to, c.t).value, c.expected.value) << c.name;
    }
}

TEST(ColorMix, RedBlueHalfwayChannels) {
    Color m = Color::mix(Color(0xFF0000FF), Color(0xFFFF0000), 0.5f);
    EXPECT_EQ(m.red(), 128);
    EXPECT_EQ(m.green(), 0);
    EXPECT_EQ(m.blue(), 128);
    EXPECT_EQ(m.alpha(), 255);
}

TEST(PixelMath, DivisionBy255IsExactAndRounded) {
    // All 65,536 byte pairs are tried. Adding 127 before the division rounds to nearest: 1 x 127
    // gives 254 div 255 = 0, while 1 x 128 gives 255 div 255 = 1.
    for (std::uint32_t v = 0; v < 256; ++v)
        for (std::uint32_t m = 0; m < 256; ++m)
            ASSERT_EQ(canvas::mul255(v, m), static_cast<std::uint32_t>(std::floor((v * m + 127) / 255.0)));
}

TEST(PixelMath, SourceOver) {
    struct Case {
        const char* name;
        std::uint32_t s, d, expected;
    };
    // Each channel is s + mul255(d, 255 - alpha of s). For alpha 128 over white that is 0x40 +
    // (255 x 127 + 127) div 255 = 64 + 127 = 191, or 0xBF.
    const Case cases[] = {
        // 200 + (255 x 55 + 127) div 255 = 255.
        {"alpha 200 over opaque", 0xC8000000u, 0xFF000000u, 0xFF000000u},
        {"alpha 128 over opaque white", 0x80404040u, 0xFFFFFFFFu, 0xFFBFBFBFu},
        {"opaque replaces", 0xFF102030u, 0xFFFFFFFFu, 0xFF102030u},
        {"transparent keeps", 0x00000000u, 0x80402010u, 0x80402010u},
        // A channel above alpha (not a valid premultiplied pixel) is lowered to it.
        {"channel lowered to alpha", 0x10FF0000u, 0x00000000u, 0x10100000u},
    };
    for (const Case& c : cases) EXPECT_EQ(canvas::blend_over(c.s, c.d), c.expected) << c.name;
}

TEST(Error, Texts) {
    EXPECT_EQ(Error::layout("no such node").describe(), "layout failed: no such node");
    EXPECT_EQ(Error::invalid_bitmap_size(0, 16).describe(), "invalid bitmap size 0x16");
    // The paths are listed in quotes with each backslash doubled, so the expected literal carries
    // four for every one in the path.
    EXPECT_EQ(Error::no_ui_font({"C:\\Windows\\Fonts\\segoeui.ttf", "b"}).describe(),
              "no UI font could be loaded (tried [\"C:\\\\Windows\\\\Fonts\\\\segoeui.ttf\", \"b\"])");
    EXPECT_EQ(Error::no_ui_font({}).describe(), "no UI font could be loaded (tried [])");
    EXPECT_TRUE(Error::invalid_bitmap_size(1, 2).is<Error::InvalidBitmapSize>());
    // Two separately built errors are compared, so equality has to go by content.
    EXPECT_EQ(Error::invalid_bitmap_size(1, 2), Error::invalid_bitmap_size(1, 2));
}

}  // namespace
}  // namespace tessaline
