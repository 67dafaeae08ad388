// PNG decoding: pixels come out premultiplied, and files that would cost
// too much are refused from their length or their header alone.

#include <gtest/gtest.h>

#include "support.hpp"
#include "tessaline/image/png.hpp"
#include "veltrana-testing/scratch.hpp"

namespace tessaline::image {
namespace {

using testing::png_of;
using testing::with_claimed_size;

TEST(Png, RoundTrip) {
    auto p = Pixmap::create(3, 2);
    p->set_pixel(0, 0, 0xFF0000FFu);
    p->set_pixel(1, 0, 0x80000080u);  // half-transparent red, premultiplied
    p->set_pixel(2, 1, 0xFF00FF00u);
    std::string bytes = encode_png(*p);
    ASSERT_FALSE(bytes.empty());
    auto back = decode_png(bytes);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(back->width(), 3u);
    EXPECT_EQ(back->height(), 2u);
    EXPECT_EQ(back->pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(back->pixel(1, 0), 0x80000080u);
    EXPECT_EQ(back->pixel(2, 1), 0xFF00FF00u);
    EXPECT_EQ(back->pixel(1, 1), 0u);
}

TEST(Png, RefusedBeforeDecoding) {
    const std::string small = png_of(4, 4, 0xFF0000FFu);
    struct Case {
        const char* name;
        std::string bytes;
        PngLimits limits;
        PngError::Kind kind;
    };
    PngLimits tiny_file;
    tiny_file.max_file_bytes = 16;
    const Case cases[] = {
        // Each claims a size its few bytes of data cannot hold: decoding
        // first would fail on the data (or allocate gigabytes); the header
        // check refuses it as too large.
        {"100000 x 100000", with_claimed_size(small, 100000, 100000), {}, PngError::Kind::TooManyPixels},
        {"one side beyond 8192", with_claimed_size(small, 8193, 1), {}, PngError::Kind::TooManyPixels},
        {"sides fit, pixel count does not", with_claimed_size(small, 8000, 8000), {}, PngError::Kind::TooManyPixels},
        {"longer than the file cap", small, tiny_file, PngError::Kind::FileTooLarge},
        {"not a PNG", "GIF89a....", {}, PngError::Kind::Malformed},
        {"cut short", small.substr(0, 40), {}, PngError::Kind::Malformed},
        {"empty", "", {}, PngError::Kind::Malformed},
    };
    for (const Case& c : cases) {
        auto r = decode_png(c.bytes, c.limits);
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error().kind, c.kind) << c.name << ": " << r.error().message;
    }
}

TEST(Png, ReadFromFileWithCappedLength) {
    veltrana::testing::ScratchDir dir;
    const std::string small = png_of(2, 2, 0xFFFF0000u);
    auto path = dir.path() / "icon.png";
    veltrana::testing::write_text(path, small);
    auto ok = read_png(path);
    ASSERT_TRUE(ok.ok()) << ok.error().message;
    EXPECT_EQ(ok->pixel(1, 1), 0xFFFF0000u);

    PngLimits limits;
    limits.max_file_bytes = small.size() - 1;
    auto refused = read_png(path, limits);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, PngError::Kind::FileTooLarge);

    auto missing = read_png(dir.path() / "none.png");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, PngError::Kind::Read);
}

}  // namespace
}  // namespace tessaline::image
