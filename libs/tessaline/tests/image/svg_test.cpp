// SVG images: size, stretched rendering, the cache of sizes, and documents
// that reference files outside themselves.

#include <gtest/gtest.h>

#include <string>

#include "support.hpp"
#include "tessaline/image/svg.hpp"
#include "veltrana-testing/scratch.hpp"

namespace tessaline {
namespace {

// Left half red, right half blue, in a 10 x 10 document.
constexpr std::string_view halves =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
    R"(<rect x="0" y="0" width="5" height="10" fill="#ff0000"/>)"
    R"(<rect x="5" y="0" width="5" height="10" fill="#0000ff"/></svg>)";

std::shared_ptr<SvgImage> parse(std::string_view doc) {
    auto r = SvgImage::parse(doc);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
    return r.ok() ? *r : nullptr;
}

TEST(SvgImage, Size) {
    struct Case {
        const char* name;
        std::string doc;
        Size size;
    };
    const Case cases[] = {
        {"width and height", std::string(halves), {10, 10}},
        {"viewBox only", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 12"/>)", {24, 12}},
        {"neither", R"(<svg xmlns="http://www.w3.org/2000/svg"/>)", {100, 100}},
    };
    for (const Case& c : cases) {
        auto svg = parse(c.doc);
        ASSERT_TRUE(svg) << c.name;
        EXPECT_EQ(svg->size(), c.size) << c.name;
    }
}

TEST(SvgImage, ParseFailureIsTheParsersError) {
    auto r = SvgImage::parse("<svg");
    ASSERT_FALSE(r.ok());
    EXPECT_FALSE(r.error().message.empty());
}

TEST(SvgImage, StretchedWithoutKeepingAspect) {
    auto svg = parse(halves);
    auto bitmap = svg->rasterize(24, 12);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->width(), 24u);
    EXPECT_EQ(bitmap->height(), 12u);
    // x scale 2.4: the halves meet at x = 12, and the top row is painted too.
    EXPECT_EQ(bitmap->pixel(11, 0), 0xFF0000FFu);
    EXPECT_EQ(bitmap->pixel(12, 11), 0xFFFF0000u);
    EXPECT_EQ(bitmap->pixel(0, 11), 0xFF0000FFu);
    EXPECT_EQ(bitmap->pixel(23, 0), 0xFFFF0000u);
}

TEST(SvgImage, CacheOfSizes) {
    auto svg = parse(halves);
    EXPECT_FALSE(svg->rasterize(0, 16));
    EXPECT_FALSE(svg->rasterize(16, 9000));
    EXPECT_EQ(svg->cached_sizes(), 0u);
    auto first = svg->rasterize(16, 16);
    EXPECT_EQ(svg->rasterize(16, 16).get(), first.get());
    for (std::uint32_t s = 17; s < 25; ++s) svg->rasterize(s, s);  // 9 sizes in all
    EXPECT_EQ(svg->cached_sizes(), 8u);
    auto again = svg->rasterize(16, 16);
    EXPECT_NE(again.get(), first.get());
    // The first is still valid for its holder.
    EXPECT_EQ(first->pixel(0, 0), 0xFF0000FFu);
    // 17 was removed to make room for 16; 18 is still there.
    auto eighteen = svg->rasterize(18, 18);
    EXPECT_EQ(svg->rasterize(18, 18).get(), eighteen.get());
    EXPECT_EQ(svg->cached_sizes(), 8u);
}

TEST(SvgImage, ReferencedFilesAreNeverRead) {
    veltrana::testing::ScratchDir dir;
    const std::string png = testing::png_of(2, 2, 0xFF00FF00u);  // opaque green
    veltrana::testing::write_text(dir.path() / "secret.png", png);
    const std::string abs = (dir.path() / "secret.png").string();
    struct Case {
        const char* name;
        std::string href;
        bool drawn;
    };
    const Case cases[] = {
        {"relative path", "secret.png", false},
        {"absolute path", abs, false},
        {"file URL", "file://" + abs, false},
        {"network URL", "http://127.0.0.1:9/x.png", false},
        {"data URL", "data:image/png;base64," + testing::base64(png), true},
    };
    for (const Case& c : cases) {
        std::string doc = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
                          R"(width="4" height="4"><image x="0" y="0" width="4" height="4" xlink:href=")" +
                          c.href + R"("/></svg>)";
        auto svg = parse(doc);
        ASSERT_TRUE(svg) << c.name;
        auto bitmap = svg->rasterize(4, 4);
        ASSERT_TRUE(bitmap) << c.name;
        EXPECT_EQ(bitmap->pixel(2, 2) == 0xFF00FF00u, c.drawn) << c.name << ": " << std::hex << bitmap->pixel(2, 2);
        if (!c.drawn) {
            EXPECT_EQ(bitmap->pixel(2, 2), 0u) << c.name;
        }
    }
}

}  // namespace
}  // namespace tessaline

namespace tessaline {
namespace {

TEST(SvgImage, TextElementsDrawNothing) {
    // Text would draw with whatever fonts the system has, so icons would
    // look different on every machine; documents get no fonts.
    const std::string doc =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">)"
        R"(<text x="0" y="18" font-size="24" fill="#000" style="display:inline">WWW</text>)"
        R"(<text x="0" y="18" font-size="24" fill="#000"><tspan display="inline">MMM</tspan></text></svg>)";
    auto svg = parse(doc);
    ASSERT_TRUE(svg);
    auto bitmap = svg->rasterize(40, 20);
    ASSERT_TRUE(bitmap);
    for (std::uint32_t y = 0; y < 20; ++y)
        for (std::uint32_t x = 0; x < 40; ++x) ASSERT_EQ(bitmap->pixel(x, y), 0u) << x << "," << y;
}

}  // namespace
}  // namespace tessaline
