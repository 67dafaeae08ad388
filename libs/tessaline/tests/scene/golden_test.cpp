// A small scene painted through the stage and compared with a checked-in
// picture: a card with a gradient fill, rounded corners, a border and a drop
// shadow, an SVG icon, and lines of mixed Chinese, English and emoji text.
//
// Fonts differ between machines and versions in their hinting and
// anti-aliasing, so pictures are compared as 4 x 4 block averages within a
// per-channel tolerance: glyph-edge noise averages out, while a box, a line
// or an icon that moved, vanished or changed colour does not.
//
// TESSALINE_UPDATE_GOLDEN=1 writes the painted picture over the checked-in
// one; TESSALINE_SAMPLE_DIR (default /tmp/tessaline-samples) receives the
// painted picture for a person to look at.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "paint_support.hpp"
#include "tessaline/image/compare.hpp"
#include "tessaline/image/png.hpp"
#include "tessaline/image/svg.hpp"
#include "tessaline/stage/stage.hpp"

namespace tessaline {
namespace {

using namespace tessaline::testing;
using layout::Dimension;

constexpr std::string_view check_icon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" width="24" height="24">)"
    R"(<circle cx="12" cy="12" r="11" fill="#2E7D32"/>)"
    R"(<path d="M6.5 12.5 L10.5 16.5 L17.5 8" stroke="#FFFFFF" stroke-width="2.5" fill="none")"
    R"( stroke-linecap="round" stroke-linejoin="round"/></svg>)";

TextStyle style_of(float size, Color color) {
    TextStyle s;
    s.size = s.point_size = size;
    s.line_height = std::round(size * 1.3f);
    s.color = color;
    return s;
}

// `text_drop` moves the text block down, `icon` leaves the icon out: the
// broken layouts the comparison must catch.
struct Card {
    Scene scene;
    NodeId root;
    explicit Card(float text_drop = 0, bool with_icon = true) {
        auto svg = SvgImage::parse(check_icon);
        if (!svg) throw std::runtime_error(svg.error().message);
        BoxContent icon_box;
        icon_box.fill.value.emplace<Fill::Svg>(Fill::Svg{std::shared_ptr<const SvgImage>(*svg), false, 1, {}});
        NodeId icon = add(scene, sized(32, 32), with_icon ? Content::box(icon_box) : Content::none());

        NodeId title = add(scene, {}, Content::text("候选 Candidates 😀", style_of(20, Color::rgba(0x1A, 0x23, 0x3A))));
        const std::string line = "拼音 pinyin ✓ 中文";
        // The spans cover the line; "pinyin" (bytes 7 to 13) in the accent colour.
        const std::array<std::uint8_t, 4> grey{0x55, 0x5F, 0x70, 0xFF}, accent{0xC6, 0x28, 0x28, 0xFF};
        NodeId detail = add(scene, {},
                            Content::spans(line, {TextSpan{0, 7, grey}, TextSpan{7, 13, accent}, TextSpan{13, line.size(), grey}},
                                           style_of(14, Color::rgba(0x55, 0x5F, 0x70))));
        layout::Style column;
        column.flex_direction = layout::FlexDirection::Column;
        column.gap = {0, 2};
        column.margin.top = Dimension::length(text_drop);
        NodeId texts = add(scene, column, Content::none(), {title, detail});

        layout::Style row;
        row.align_items = layout::Align::Center;
        row.gap = {12, 0};
        row.padding = {14, 18, 12, 12};
        BoxContent card_box;
        card_box.fill.value.emplace<Fill::Linear>(
            Fill::Linear{135, {{Color::rgba(0xFF, 0xFF, 0xFF), 0}, {Color::rgba(0xD6, 0xE4, 0xFF), 1}}});
        card_box.radius = 12;
        card_box.border = Border{1.5f, Color::rgba(0x6E, 0x8F, 0xC0)};
        NodeId card = add(scene, row, Content::box(card_box), {icon, texts});
        scene.set_shadows(card, {Shadow{0, 4, 8, 0, Color::rgba(0x10, 0x20, 0x40, 0x50), false}});

        layout::Style page;
        page.padding = {24, 24, 20, 28};
        root = add(scene, page, solid(Color::rgba(0xF3, 0xF5, 0xF8)), {card});
        lay_out(scene, root);
    }
};

// Sizes differ: a difference beyond any tolerance.
int worst_block_difference(const Pixmap& a, const Pixmap& b) {
    return image::worst_block_difference(a, b).value_or(255);
}

// Blocks may differ by this much per channel: glyph hinting of another font
// version moves edge pixels, not whole 4 x 4 blocks of ink.
constexpr int tolerance = 48;

RenderedImage paint_card(Card card = Card()) {
    Stage stage;
    const layout::Layout& l = card.scene.tree().layout(card.root);
    auto frame = stage.render_frame(shared_fonts(), std::move(card.scene), card.root, l.size.width, l.size.height, 1,
                                    1, Instant{});
    if (!frame) throw std::runtime_error(frame.error().describe());
    return std::move(*frame);
}

TEST(Golden, CardMatchesTheCheckedInPicture) {
    RenderedImage frame = paint_card();
    save_sample("golden-card.png", frame.pixmap);
    const std::filesystem::path golden = std::filesystem::path(VELTRANA_TEST_DIR) / "golden" / "card.png";
    if (std::getenv("TESSALINE_UPDATE_GOLDEN")) write_png(golden, frame.pixmap);
    auto expected = image::read_png(golden);
    ASSERT_TRUE(expected.ok()) << expected.error().message;
    ASSERT_EQ(frame.pixmap.width(), expected->width());
    ASSERT_EQ(frame.pixmap.height(), expected->height());
    EXPECT_LE(worst_block_difference(frame.pixmap, *expected), tolerance);
}

// The comparison itself: noise at glyph edges passes, a moved line fails.
TEST(Golden, ToleranceTellsNoiseFromABrokenLayout) {
    RenderedImage frame = paint_card();
    Pixmap noisy = frame.pixmap;
    // Every pixel of ink nudged as another rasteriser might.
    for (std::uint32_t y = 0; y < noisy.height(); ++y)
        for (std::uint32_t x = (y % 2); x < noisy.width(); x += 2) {
            std::uint32_t p = noisy.pixel(x, y);
            std::uint32_t a = p >> 24;
            std::uint32_t nudged = a >= 40 ? a - 40 : 0;
            std::uint32_t r = std::min(p & 0xFF, nudged), g = std::min(p >> 8 & 0xFF, nudged),
                          b = std::min(p >> 16 & 0xFF, nudged);
            noisy.set_pixel(x, y, r | g << 8 | b << 16 | nudged << 24);
        }
    EXPECT_LE(worst_block_difference(frame.pixmap, noisy), tolerance);

    // The text block six pixels lower (the card grows with it), or the icon
    // missing: both are far outside the tolerance.
    RenderedImage dropped = paint_card(Card(6));
    const Pixmap& a = frame.pixmap;
    const Pixmap& b = dropped.pixmap;
    ASSERT_EQ(a.width(), b.width());
    Pixmap top = *Pixmap::create(a.width(), a.height());
    for (std::uint32_t y = 0; y < a.height(); ++y)
        for (std::uint32_t x = 0; x < a.width(); ++x) top.set_pixel(x, y, b.pixel(x, y));
    EXPECT_GT(worst_block_difference(a, top), tolerance);
    EXPECT_GT(worst_block_difference(a, paint_card(Card(0, false)).pixmap), tolerance);
}

}  // namespace
}  // namespace tessaline
