// The built-in icons: shared instances, raster placement, line widths and the
// shapes' radii, checked on painted pixels.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include "tessaline/canvas/canvas.hpp"
#include "tessaline/image/png.hpp"
#include "veltrana-render/renderer/icons.hpp"

namespace veltrana::render::renderer::icons {
namespace {

using tessaline::Canvas;
using tessaline::Color;

constexpr Color black = Color::rgba(0, 0, 0, 255);

Canvas blank(std::uint32_t w, std::uint32_t h) { return Canvas(*tessaline::Pixmap::create(w, h)); }

std::uint8_t alpha_at(const Canvas& c, std::uint32_t x, std::uint32_t y) {
    return static_cast<std::uint8_t>(c.pixmap().pixel(x, y) >> 24);
}

// Columns of row `y` with any coverage.
std::pair<int, int> covered_columns(const Canvas& c, std::uint32_t y) {
    int first = -1, last = -1;
    for (std::uint32_t x = 0; x < c.width(); ++x)
        if (alpha_at(c, x, y) != 0) {
            if (first < 0) first = static_cast<int>(x);
            last = static_cast<int>(x);
        }
    return {first, last};
}

bool is_blank(const Canvas& c) {
    for (std::uint32_t y = 0; y < c.height(); ++y)
        for (std::uint32_t x = 0; x < c.width(); ++x)
            if (c.pixmap().pixel(x, y) != 0) return false;
    return true;
}

TEST(Icons, NamedInstancesAreShared) {
    EXPECT_EQ(gear(), gear());
    EXPECT_EQ(close(), close());
    EXPECT_EQ(cloud(), cloud());
    EXPECT_EQ(chevron(true), chevron(true));
    EXPECT_NE(chevron(true), chevron(false));
    EXPECT_EQ(builtin(theme::IconName::ChevronRight), chevron(true));
    EXPECT_EQ(builtin(theme::IconName::ChevronLeft), chevron(false));
    EXPECT_EQ(builtin(theme::IconName::Gear), gear());
    EXPECT_EQ(gear()->name(), "Gear");
    EXPECT_EQ(chevron(false)->name(), "Chevron { right: false }");
}

TEST(Icons, NothingVisibleForSizeZeroTransparentColourOrHugeSize) {
    const std::shared_ptr<const tessaline::Icon> all[] = {gear(), close(), cloud(), chevron(false), chevron(true)};
    for (const auto& icon : all) {
        for (float size : {0.0f, -4.0f, std::nanf(""), 1e30f, std::numeric_limits<float>::infinity()}) {
            auto c = blank(20, 20);
            icon->paint(c, 2, 2, size, black);
            EXPECT_TRUE(is_blank(c)) << icon->name() << " size " << size;
        }
        auto c = blank(20, 20);
        icon->paint(c, 2, 2, 16, Color::rgba(0, 0, 0, 0));
        EXPECT_TRUE(is_blank(c)) << icon->name();
    }
}

TEST(Icons, RasterLandsOnWholePixels) {
    // A 12-pixel close mark's strokes begin near 0.33 x 12 = 4 pixels in.
    struct Case {
        float x;
        int shift;
    };
    const Case cases[] = {{10.5f, 11}, {10.49f, 10}, {-0.5f, -1}};
    auto reference = blank(40, 20);
    close()->paint(reference, 0, 0, 12, black);
    const int left0 = covered_columns(reference, 6).first;
    for (const Case& c : cases) {
        auto canvas = blank(40, 20);
        close()->paint(canvas, c.x, 0, 12, black);
        EXPECT_EQ(covered_columns(canvas, 6).first, left0 + c.shift) << c.x;
    }
}

TEST(Icons, ChevronStrokeNeverBelowOnePixel) {
    // A 9-pixel chevron is stroked 1.17 wide and a 5-pixel one keeps the
    // 1-pixel minimum. The row through the tip crosses only the round join,
    // so its summed coverage is about the stroke's width.
    struct Case {
        float size;
        float width;
    };
    for (const Case& c : {Case{9, 1.17f}, Case{5, 1.0f}, Case{40, 5.2f}}) {
        auto canvas = blank(64, 64);
        chevron(true)->paint(canvas, 0, 0, c.size, black);
        float covered = 0;
        const auto row = static_cast<std::uint32_t>(std::floor(c.size / 2));
        for (std::uint32_t x = 0; x < canvas.width(); ++x) covered += alpha_at(canvas, x, row) / 255.0f;
        EXPECT_GE(covered, c.width * 0.8f) << c.size;
        EXPECT_LE(covered, c.width * 2.5f) << c.size;
    }
}

TEST(Icons, GearRadiiAtFifteenPixels) {
    // s = 15: the centre is 7.5; teeth tips reach 7.2, bases 5.4; the ring
    // spans 2.7 to 4.05 with w = 1.35.
    auto c = blank(16, 16);
    gear()->paint(c, 0, 0, 15, black);
    const std::uint32_t row = 7;  // through the centre, along tooth 0 (+x)
    // Inside the tooth's outline band, near the tip.
    EXPECT_GT(alpha_at(c, 14, row), 100);
    // Hollow between the band and the ring.
    EXPECT_LT(alpha_at(c, 12, row), 60);
    // The ring itself and its hole.
    EXPECT_GT(alpha_at(c, 11, row), 100);
    EXPECT_LT(alpha_at(c, 7, row), 40);
}

TEST(Icons, CloudIsAnOutline) {
    auto c = blank(41, 41);
    cloud()->paint(c, 0, 0, 40, black);
    // The big circle's interior is erased; its top edge stays.
    EXPECT_EQ(alpha_at(c, 25, 20), 0);
    EXPECT_GT(alpha_at(c, 25, 9), 100);
    // The flat bottom edge of the body.
    EXPECT_GT(alpha_at(c, 20, 34), 100);
}

TEST(Icons, RootIconScalesTheShownBox) {
    // A full square outline: without a box it fills the whole icon; with a
    // box of 500 x 250 units it is scaled by 1.5 and cut to the box.
    auto square = keyboard::root::parse_root_glyph("M 0 0 L 1000 0 L 1000 1000 L 0 1000 Z", std::nullopt);
    ASSERT_TRUE(square);
    {
        auto c = blank(41, 41);
        RootIcon(square).paint(c, 0, 0, 40, black);
        EXPECT_EQ(alpha_at(c, 1, 1), 255);
        EXPECT_EQ(alpha_at(c, 39, 39), 255);
        EXPECT_EQ(alpha_at(c, 40, 40), 0);
    }
    auto boxed = keyboard::root::parse_root_glyph("M 0 0 L 1000 0 L 1000 1000 L 0 1000 Z",
                                                  std::array<float, 4>{0, 0, 500, 250});
    ASSERT_TRUE(boxed);
    auto c = blank(41, 41);
    RootIcon(boxed).paint(c, 0, 0, 40, black);
    // k = 40 / 1000 x 1.5 = 0.06: the box is 30 x 15 pixels around the centre
    // (20, 20): columns 5..35, rows 12.5..27.5.
    EXPECT_EQ(alpha_at(c, 20, 20), 255);
    EXPECT_EQ(alpha_at(c, 6, 14), 255);
    EXPECT_EQ(alpha_at(c, 20, 10), 0);
    EXPECT_EQ(alpha_at(c, 20, 30), 0);
    EXPECT_EQ(alpha_at(c, 3, 20), 0);
    EXPECT_EQ(alpha_at(c, 37, 20), 0);
}

// A sheet of every icon at a few sizes, written for a person to look at
// when VELTRANA_TEST_OUTPUT names a folder.
TEST(Icons, SheetForReview) {
    const char* out = std::getenv("VELTRANA_TEST_OUTPUT");
    if (!out) GTEST_SKIP();
    auto root = keyboard::root::parse_root_glyph("M 100 800 L 500 100 L 900 800 Z M 300 650 Q 500 300 700 650 Z",
                                                 std::nullopt);
    const std::shared_ptr<const tessaline::Icon> all[] = {gear(), close(), cloud(), chevron(false), chevron(true),
                                                          std::make_shared<RootIcon>(root)};
    const float sizes[] = {9, 15, 24, 48};
    auto c = blank(6 * 56, 4 * 56);
    c.fill_rect(0, 0, 6 * 56, 4 * 56, Color::rgba(255, 255, 255));
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 4; ++j) all[i]->paint(c, i * 56.0f + 4, j * 56.0f + 4, sizes[j], Color::rgba(30, 60, 160));
    std::filesystem::create_directories(out);
    std::ofstream(std::filesystem::path(out) / "icons.png", std::ios::binary)
        << tessaline::image::encode_png(c.pixmap());
}

}  // namespace
}  // namespace veltrana::render::renderer::icons
