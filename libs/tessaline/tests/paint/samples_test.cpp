// Small pictures of what the canvas draws: a rounded box with a border and
// a drop shadow, gradients, an inset shadow, an SVG icon and a nine-slice.
// They are written as PNG files (to TESSALINE_SAMPLE_DIR when it is set, so
// a person can look at them) and checked at a few telling pixels.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tessaline/image/png.hpp"
#include "tessaline/image/svg.hpp"
#include "tessaline/paint/box.hpp"
#include "tessaline/paint/shadow.hpp"
#include "veltrana-testing/scratch.hpp"

namespace tessaline::scene::draw {
namespace {

constexpr std::uint32_t white = 0xFFFFFFFFu;

Canvas white_canvas(std::uint32_t w, std::uint32_t h) {
    auto p = Pixmap::create(w, h);
    p->fill(white);
    return Canvas(std::move(*p));
}

void draw_shadow(Canvas& canvas, Rect rect, const BoxContent& box, const Shadow& s) {
    auto painter = [&](Canvas& c, Rect r, float spread) -> Result<void> {
        BoxContent shape{Fill{Fill::Solid{Color(0xFF000000u)}}, box.radius, std::nullopt};
        draw_box_outset(c, r, shape, spread);
        return {};
    };
    auto mask = shadow::shadow_mask(std::int32_t(canvas.width()), std::int32_t(canvas.height()), rect, s, painter);
    ASSERT_TRUE(mask.ok());
    if (!mask->has_value()) return;
    const shadow::ShadowMask& m = **mask;
    canvas.fill_coverage(m.x, m.y, m.width, m.height, m.coverage, s.color);
}

class Samples : public ::testing::Test {
protected:
    void save(const Pixmap& p, const char* name) {
        std::filesystem::path dir = scratch_.path();
        if (const char* d = std::getenv("TESSALINE_SAMPLE_DIR")) {
            dir = d;
            std::filesystem::create_directories(dir);
        }
        std::string png = image::encode_png(p);
        ASSERT_FALSE(png.empty());
        veltrana::testing::write_text(dir / name, png);
        auto back = image::read_png(dir / name);
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(back->width(), p.width());
    }
    veltrana::testing::ScratchDir scratch_;
};

TEST_F(Samples, RoundedBoxWithBorderAndShadow) {
    Canvas canvas = white_canvas(160, 120);
    const Rect rect{30, 24, 100, 64};
    BoxContent box{Fill{Fill::Solid{Color::rgba(0x4A, 0x90, 0xE2)}}, 12, Border{3, Color::rgba(0x1C, 0x3D, 0x6E)}};
    draw_shadow(canvas, rect, box, Shadow{0, 6, 10, 0, Color::rgba(0, 0, 0, 110), false});
    draw_box(canvas, rect, box);
    const Pixmap& p = canvas.pixmap();
    EXPECT_EQ(p.pixel(80, 56), Color::rgba(0x4A, 0x90, 0xE2).premultiplied());  // the fill
    EXPECT_EQ(p.pixel(80, 25), Color::rgba(0x1C, 0x3D, 0x6E).premultiplied());  // the top border
    EXPECT_LT(p.pixel(80, 96) & 0xFF, 0xF0u);                                    // shadow below
    EXPECT_EQ(p.pixel(2, 2), white);                                             // far corner untouched
    save(p, "rounded-box-shadow.png");
}

TEST_F(Samples, Gradients) {
    Canvas canvas = white_canvas(200, 100);
    BoxContent linear{Fill{Fill::Linear{90, {{Color::rgba(255, 80, 0), 0}, {Color::rgba(120, 0, 255), 1}}}}, 10,
                      std::nullopt};
    draw_box(canvas, {10, 10, 85, 80}, linear);
    BoxContent radial{Fill{Fill::Radial{0.5f, 0.5f, {{Color::rgba(255, 255, 255), 0}, {Color::rgba(0, 140, 70), 1}}}},
                      40, Border{2, Color::rgba(0, 80, 40)}};
    draw_box(canvas, {105, 10, 85, 80}, radial);
    const Pixmap& p = canvas.pixmap();
    EXPECT_GT(p.pixel(14, 50) & 0xFF, 200u);        // orange-red at the left
    EXPECT_GT(p.pixel(91, 50) >> 16 & 0xFF, 200u);  // violet at the right
    EXPECT_EQ(p.pixel(10, 10), white);              // rounded corner
    save(p, "gradients.png");
}

TEST_F(Samples, InsetShadow) {
    Canvas canvas = white_canvas(120, 80);
    const Rect rect{20, 15, 80, 50};
    BoxContent box{Fill{Fill::Solid{Color::rgba(235, 235, 240)}}, 8, std::nullopt};
    draw_box(canvas, rect, box);
    draw_shadow(canvas, rect, box, Shadow{0, 4, 6, 0, Color::rgba(0, 0, 0, 160), true});
    const Pixmap& p = canvas.pixmap();
    EXPECT_LT(p.pixel(60, 16) & 0xFF, p.pixel(60, 60) & 0xFF);  // darker along the top inside
    EXPECT_EQ(p.pixel(60, 5), white);
    save(p, "inset-shadow.png");
}

TEST_F(Samples, SvgIconAndNineSlice) {
    auto svg = SvgImage::parse(
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" width="24" height="24">)"
        R"(<circle cx="12" cy="12" r="10" fill="#f5a623"/>)"
        R"(<path d="M7 12l3 3 7-7" stroke="#ffffff" stroke-width="2.5" fill="none" stroke-linecap="round"/></svg>)");
    ASSERT_TRUE(svg.ok());
    Canvas canvas = white_canvas(200, 80);
    BoxContent icon{Fill{Fill::Svg{*svg, false, 1, {}}}, 0, std::nullopt};
    draw_box(canvas, {10, 10, 60, 60}, icon);
    // A nine-slice of a 9 x 9 bitmap: a 3-pixel dark frame round a light middle.
    auto bitmap = Pixmap::create(9, 9);
    bitmap->fill(Color::rgba(40, 40, 60).premultiplied());
    for (std::uint32_t y = 3; y < 6; ++y)
        for (std::uint32_t x = 3; x < 6; ++x) bitmap->set_pixel(x, y, Color::rgba(250, 240, 200).premultiplied());
    BoxContent slice{Fill{Fill::Image{std::make_shared<const Pixmap>(std::move(*bitmap)), true, 1, {3, 3, 3, 3}}}, 0,
                     std::nullopt};
    draw_box(canvas, {85, 15, 105, 50}, slice);
    const Pixmap& p = canvas.pixmap();
    EXPECT_EQ(p.pixel(40, 22), Color::rgba(0xf5, 0xa6, 0x23).premultiplied());  // the circle
    EXPECT_EQ(p.pixel(12, 12), white);                                           // outside it
    EXPECT_EQ(p.pixel(86, 40), Color::rgba(40, 40, 60).premultiplied());         // the frame
    EXPECT_EQ(p.pixel(137, 40), Color::rgba(250, 240, 200).premultiplied());     // the middle
    save(p, "svg-icon-nine-slice.png");
}

TEST_F(Samples, NestedRoundedClips) {
    Canvas canvas = white_canvas(120, 80);
    canvas.push_clip(10, 10, 100, 60, 16);
    canvas.push_clip(40.5f, 0, 100, 80, 0);
    // A shape across both clips' edges, then pixel drawing across them too:
    // every dot of the grid outside either clip stays white.
    BoxContent box{Fill{Fill::Linear{180, {{Color::rgba(0, 120, 215), 0}, {Color::rgba(0, 40, 90), 1}}}}, 0,
                   std::nullopt};
    draw_box(canvas, {0, 0, 120, 80}, box);
    std::vector<std::uint8_t> dots(120 * 80, 0);
    for (std::size_t i = 0; i < dots.size(); i += 3) dots[i] = 255;
    canvas.fill_coverage(0, 0, 120, 80, dots, Color::rgba(255, 200, 0));
    canvas.pop_clip();
    canvas.pop_clip();
    const Pixmap& p = canvas.pixmap();
    EXPECT_EQ(p.pixel(30, 40), white);   // inside the first clip only
    EXPECT_EQ(p.pixel(105, 12), white);  // cut by the rounded corner
    EXPECT_NE(p.pixel(80, 40), white);   // inside both
    save(p, "nested-clips.png");
}

}  // namespace
}  // namespace tessaline::scene::draw
