/*
 * Feeds small RGBA strings to the clipboard's picture module and reads the results back in two
 * ways: through the rasteriser's decoder, which holds premultiplied pixels, and through libpng,
 * which gives straight ones. The input comes from pixels(), goes through encode(), and the PNG or
 * thumbnail it returns passes on to read_straight(), decode_png() or from_encoded(). Refused input
 * is covered too: zero sides, too many pixels, bytes that are no image and a PNG with an altered
 * header.
 */
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "clipboard_app/picture.hpp"
#include "tessaline/image/png.hpp"

namespace veltrana::clipboard_app::picture {
namespace {

struct Straight {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// The PNG's own pixels, straight alpha, as another program reads them.
Straight read_straight(const std::string& file) {
    png_image image{};
    // libpng's simplified API checks this field, so it must be set, with the rest zeroed, before
    // the first call.
    image.version = PNG_IMAGE_VERSION;
    Straight out;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return out;
    image.format = PNG_FORMAT_RGBA;
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    // Returns a fresh value instead of out, whose rgba is already sized and would look like a
    // black, transparent picture.
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return {};
    out.width = image.width;
    out.height = image.height;
    return out;
}

std::string pixels(std::uint32_t count, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    std::string out;
    // Appending a braced list keeps zero bytes, which a C string would end at.
    for (std::uint32_t i = 0; i < count; ++i) out += {char(r), char(g), char(b), char(a)};
    return out;
}

TEST(Picture, PremultipliedInThePixmapAndStraightInThePng) {
    EXPECT_EQ(premultiply(255, 128), 128);
    EXPECT_EQ(premultiply(0, 128), 0);
    EXPECT_EQ(premultiply(255, 0), 0);

    auto made = encode(1, 2, pixels(1, 255, 0, 0, 128) + pixels(1, 10, 20, 30, 0));
    ASSERT_TRUE(made);
    // The rasteriser holds (128, 0, 0, 128) …
    auto held = tessaline::image::decode_png(made->png);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->pixel(0, 0), 128u | 0u << 8 | 0u << 16 | 128u << 24);
    // … and the file says (255, 0, 0, 128); a transparent pixel is all zero.
    Straight file = read_straight(made->png);
    ASSERT_EQ(file.width, 1u);
    ASSERT_EQ(file.rgba.size(), 8u);
    EXPECT_EQ(std::vector<std::uint8_t>(file.rgba.begin(), file.rgba.begin() + 4),
              (std::vector<std::uint8_t>{255, 0, 0, 128}));
    EXPECT_EQ(std::vector<std::uint8_t>(file.rgba.begin() + 4, file.rgba.end()), (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(Picture, ThumbnailSizes) {
    struct Case {
        std::uint32_t width, height, thumb_width, thumb_height;
    };
    // The rasteriser's pixmaps end at 8,192 pixels a side, so the longest
    // strips tried are that long.
    for (const Case& c : std::vector<Case>{{8'192, 1, 640, 1}, {1, 8'192, 1, 640}, {100, 50, 100, 50},
                                           {2'000, 1, 640, 1}, {1280, 720, 640, 360}}) {
        // The longer side is brought down to 640 and the other follows: 1280 x 720 is halved to
        // 640 x 360. For 8,192 x 1 the short side would be 1 / 12.8, so it is held at 1.
        auto made = encode(c.width, c.height, pixels(c.width * c.height, 0, 128, 255, 255));
        ASSERT_TRUE(made) << c.width << "x" << c.height;
        Straight thumb = read_straight(made->thumbnail);
        EXPECT_EQ(thumb.width, c.thumb_width) << c.width << "x" << c.height;
        EXPECT_EQ(thumb.height, c.thumb_height) << c.width << "x" << c.height;
        // Scaling keeps a flat colour flat.
        ASSERT_GE(thumb.rgba.size(), 4u);
        EXPECT_EQ(thumb.rgba[1], 128);
        EXPECT_EQ(thumb.rgba[3], 255);
    }
}

TEST(Picture, ZeroSidesAndShortPixelStrings) {
    EXPECT_FALSE(encode(0, 10, ""));
    EXPECT_FALSE(encode(10, 0, ""));
    // A short string leaves the rest transparent.
    auto made = encode(2, 1, pixels(1, 1, 2, 3, 255));
    ASSERT_TRUE(made);
    Straight file = read_straight(made->png);
    EXPECT_EQ(file.rgba, (std::vector<std::uint8_t>{1, 2, 3, 255, 0, 0, 0, 0}));
}

TEST(Picture, PixelLimitIsCheckedBeforeAnyBuffer) {
    // 8,000 × 5,000 is exactly the limit; one row more is refused from the
    // dimensions alone (no pixels are given at all).
    EXPECT_TRUE(encode(8000, 5000, ""));
    EXPECT_FALSE(encode(8000, 5001, ""));
    // This product wraps to 1 in 32 bits, so a check made in that width would let it pass.
    EXPECT_FALSE(encode(0xFFFFFFFFu, 0xFFFFFFFFu, ""));
    // Far below the pixel limit; the side is what exceeds the rasteriser's 8,192.
    EXPECT_FALSE(encode(10'000, 1, ""));
}

TEST(Picture, ReceivedPngKeepsItsBytes) {
    auto first = encode(3, 3, pixels(9, 200, 100, 50, 255));
    ASSERT_TRUE(first);
    auto again = from_encoded(first->png);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->png, first->png);
    EXPECT_EQ(read_straight(again->thumbnail).width, 3u);
    EXPECT_FALSE(from_encoded("not an image"));
    EXPECT_FALSE(from_encoded(""));
}

TEST(Picture, ReceivedPngBeyondThePixelLimitIsRefusedFromItsHeader) {
    // A valid header claiming 8,000 × 5,001 pixels and nothing after it.
    auto small = encode(1, 1, pixels(1, 0, 0, 0, 255));
    ASSERT_TRUE(small);
    std::string forged = small->png;
    const auto put = [&](std::size_t at, std::uint32_t v) {
        // PNG integers are big-endian: 8000 is 0x1F40 and is written as 00 00 1F 40.
        for (int i = 0; i < 4; ++i) forged[at + i] = char(v >> (24 - 8 * i));
    };
    // After the 8-byte signature come the chunk's length and type, so the width is at 16, the
    // height at 20 and the checksum at 16 + 13 = 29.
    put(16, 8000);
    put(20, 5001);
    // The checksum covers the type and the 13 data bytes, 17 in all from offset 12. It is computed
    // last, over the new sizes; a stale one could have the file refused for the wrong reason.
    put(29, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(forged.data() + 12), 17)));
    EXPECT_EQ(tessaline::image::decode_png(forged, {.max_pixels = 40'000'000}).error().kind,
              tessaline::image::PngError::Kind::TooManyPixels);
    EXPECT_FALSE(from_encoded(forged));
}

}  // namespace
}  // namespace veltrana::clipboard_app::picture
