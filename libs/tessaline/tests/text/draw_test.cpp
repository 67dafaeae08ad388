// Drawing text onto a canvas: glyphs land where measuring says, colour
// emoji keep their own colours, spans colour their ranges, decorations sit
// where they should. Each case also leaves a PNG in /tmp/tessaline-text/
// for looking at.

#include <gtest/gtest.h>

#include "support.hpp"
#include "tessaline/canvas/canvas.hpp"

#include <cmath>

namespace tessaline {
namespace {

using testing::style_of;

// Bounding box and pixel counts of whatever was drawn. The box is half-open: right and bottom lie
// one past the last inked pixel. The starting values are reversed on purpose so that the first
// pixel sets all four edges, which means the edges hold nothing useful until any() is true.
struct Ink {
    std::uint32_t left = UINT32_MAX, top = UINT32_MAX, right = 0, bottom = 0;
    std::size_t pixels = 0;
    std::size_t coloured = 0;  // pixels whose channels differ (not grey)
    bool any() const { return pixels > 0; }
};

Ink ink_of(const Pixmap& p) {
    Ink ink;
    for (std::uint32_t y = 0; y < p.height(); ++y) {
        for (std::uint32_t x = 0; x < p.width(); ++x) {
            std::uint32_t px = p.pixel(x, y);
            // Only fully transparent pixels are skipped, so this has to be given a canvas that was
            // never filled. On one painted with a background, every pixel would count as ink.
            if ((px >> 24) == 0) continue;
            ++ink.pixels;
            // Red sits in the low byte and alpha in the top one.
            unsigned r = px & 0xFF, g = (px >> 8) & 0xFF, b = (px >> 16) & 0xFF;
            // A neutral text colour such as (20, 20, 20) has a spread of 0 between its channels,
            // and the margin of 40 leaves room for slight tints. A pixel of (220, 0, 0) has a
            // spread of 220 and counts.
            if (std::max({r, g, b}) - std::min({r, g, b}) > 40) ++ink.coloured;
            ink.left = std::min(ink.left, x);
            ink.top = std::min(ink.top, y);
            ink.right = std::max(ink.right, x + 1);
            ink.bottom = std::max(ink.bottom, y + 1);
        }
    }
    return ink;
}

class Draw : public testing::SharedFonts {
protected:
    // The result of create is dereferenced without a check, so w and h must be a size it accepts.
    // The canvas starts unpainted, which ink_of relies on.
    static Canvas canvas(std::uint32_t w, std::uint32_t h) { return Canvas(std::move(*Pixmap::create(w, h))); }
    static void save(const Canvas& c, const char* name) {
        testing::write_png(c.pixmap(), std::filesystem::path("/tmp/tessaline-text") / name);
    }
};

TEST_F(Draw, LinesOfEachKindLandInsideTheirMeasure) {
    struct Case {
        const char* name;
        const char* text;
        bool colour;
    };
    const Case cases[] = {
        {"chinese.png", "中文输入法：拼音、双拼、五笔", false},
        {"english.png", "The quick brown fox jumps over the lazy dog", false},
        {"emoji.png", "😀 🎉 👍🏽 🇨🇳 ❤️", true},
        {"mixed.png", "输入 pinyin 得到 候选词 😊 OK", true},
        {"fallback.png", "Ελληνικά Кириллица 한국어 かな", false},
    };
    for (const Case& c : cases) {
        auto style = style_of(24, 32);
        style.color = Color::rgba(20, 20, 20);
        auto size = fonts().measure(c.text, style);
        // The origin is at 4, so adding 8 to the rounded-up width leaves about 4 px free on either
        // side.
        auto cv = canvas(static_cast<std::uint32_t>(std::ceil(size.width)) + 8, 48);
        cv.fill_rect(0, 0, static_cast<float>(cv.width()), 48, Color::rgba(255, 255, 255));
        // Each text is drawn twice: on a filled canvas for the PNG, and on this unfilled one,
        // where alpha alone tells ink from background.
        Canvas text_only = canvas(cv.width(), 48);
        float drawn = fonts().draw_text(text_only, c.text, style, 4, 4);
        fonts().draw_text(cv, c.text, style, 4, 4);
        save(cv, c.name);
        // draw_text returns the width it advanced, and this must agree with measure, because
        // layouts are sized from one and painted with the other.
        EXPECT_NEAR(drawn, size.width, 0.01) << c.name;
        auto ink = ink_of(text_only.pixmap());
        // Fatal on purpose: with no ink, left and top stay at UINT32_MAX and right and bottom at
        // 0, so the bounds below would pass without proving anything.
        ASSERT_TRUE(ink.any()) << c.name;
        // A side bearing may reach a pixel left of the origin.
        EXPECT_GE(ink.left, 3u) << c.name;
        // right is exclusive and the text starts at 4. A width of 100.3 gives ceil(104.3) + 1 =
        // 106 as the furthest edge allowed.
        EXPECT_LE(ink.right, static_cast<std::uint32_t>(std::ceil(4 + size.width)) + 1) << c.name;
        EXPECT_GE(ink.top, 4u) << c.name;
        // The CJK and emoji faces reach further than a 32 px line box: the
        // line centres them and they overhang by a few pixels, as intended.
        EXPECT_LE(ink.bottom, 4u + 32u + 4u) << c.name;
        // bottom is exclusive, so a value under 48 means the last canvas row is blank and no glyph
        // was cut off by the edge.
        EXPECT_LT(ink.bottom, 48u) << c.name;
        // Checked both ways: emoji texts need more than 20 coloured pixels, and plain texts must
        // not exceed that, which would show a colour face had been picked for them.
        EXPECT_EQ(ink.coloured > 20, c.colour) << c.name << " coloured " << ink.coloured;
    }
}

TEST_F(Draw, EllipsizedLineStaysInItsWidth) {
    auto style = style_of(20, 28);
    std::string shown = text::ellipsize(fonts(), "一段很长的候选词说明文字 with English words", style, 200);
    EXPECT_TRUE(shown.ends_with("…"));
    auto cv = canvas(220, 32);
    cv.fill_rect(0, 0, 220, 32, Color::rgba(250, 250, 240));
    Canvas only = canvas(220, 32);
    fonts().draw_text(only, shown, style, 2, 2);
    fonts().draw_text(cv, shown, style, 2, 2);
    save(cv, "ellipsized.png");
    // Origin 2, the 200 px limit, and one more pixel for a glyph edge that spills over.
    EXPECT_LE(ink_of(only.pixmap()).right, 2u + 201u);
}

TEST_F(Draw, SpansColourTheirRangesAndHideTheRest) {
    auto style = style_of(24, 32);
    std::string text = "red green hidden";
    // Spans are half-open byte ranges: [0, 4) covers "red " and [4, 9) covers "green". The bytes
    // from 9 on belong to no span, so " hidden" is not painted.
    std::vector<TextSpan> spans = {{0, 4, {220, 0, 0, 255}}, {4, 9, {0, 160, 0, 255}}};
    auto cv = canvas(200, 40);
    float w = fonts().draw_text(cv, text, style, 4, 4, std::nullopt, spans);
    save(cv, "spans.png");
    // The returned width stops at the end of the last span as well, so the hidden tail takes up no
    // room.
    EXPECT_NEAR(w, fonts().measure("red green", style).width, 0.01);
    std::size_t red = 0, green = 0;
    for (std::uint32_t y = 0; y < 40; ++y)
        for (std::uint32_t x = 0; x < 200; ++x) {
            std::uint32_t p = cv.pixmap().pixel(x, y);
            // Soft glyph edges are left out, because only nearly opaque pixels show the span's
            // colour clearly enough to sort.
            if ((p >> 24) < 200) continue;
            // Each comparison adds 0 or 1. Red 220 passes the 150 limit and green 160 passes the
            // 100 limit, while the cap of 50 on the other channel keeps a pixel from counting for
            // both.
            red += (p & 0xFF) > 150 && ((p >> 8) & 0xFF) < 50;
            green += ((p >> 8) & 0xFF) > 100 && (p & 0xFF) < 50;
        }
    EXPECT_GT(red, 20u);
    EXPECT_GT(green, 20u);
}

TEST_F(Draw, ColourEmojiIgnoresTheTextColour) {
    auto red = style_of(24, 32);
    red.color = Color::rgba(255, 0, 0);
    auto blue = red;
    blue.color = Color::rgba(0, 0, 255);
    auto a = canvas(40, 40), b = canvas(40, 40);
    fonts().draw_text(a, "😀", red, 2, 2);
    fonts().draw_text(b, "😀", blue, 2, 2);
    // Two blank canvases would also compare equal, so ink has to be shown first.
    EXPECT_TRUE(ink_of(a.pixmap()).any());
    EXPECT_EQ(a.pixmap(), b.pixmap());
}

TEST_F(Draw, UnderlineAndLineThrough) {
    auto style = style_of(28, 36);
    auto size = fonts().measure("Underlined", style);
    // 1 draws the underline and 0 the line-through. The values are spelled as uint8_t to match the
    // field without narrowing.
    for (std::uint8_t decoration : {std::uint8_t{1}, std::uint8_t{0}}) {
        style.decoration = decoration;
        auto cv = canvas(220, 44);
        fonts().draw_text(cv, "Underlined", style, 0, 0);
        save(cv, decoration == 1 ? "underline.png" : "line-through.png");
        // A full row of ink at the line's place: baseline + 0.14 x size
        // below, or 0.3 x size above.
        float offset = decoration == 1 ? 0.14f * 28 : -0.3f * 28;
        // The text is drawn at y = 0, so the baseline is already a canvas row. The extra 1 steps
        // into the stroke before truncation: with a baseline of 27, the underline gives 27 + 3.92
        // + 1 = 31.92, row 31, and the line-through 27 - 8.4 + 1 = 19.6, row 19.
        auto row = static_cast<std::uint32_t>(size.baseline + offset + 1);
        std::size_t inked = 0;
        for (std::uint32_t x = 1; x + 1 < static_cast<std::uint32_t>(size.width); ++x) inked += (cv.pixmap().pixel(x, row) >> 24) > 200;
        // The scan leaves out the first and last columns, where the stroke may only partly cover a
        // pixel. For a width of 150 it visits x = 1 to 148, and up to 3 of those 148 may be weak.
        EXPECT_GE(inked + 3, static_cast<std::size_t>(size.width) - 2) << int(decoration);
    }
}

TEST_F(Draw, OutlineStrokesAroundTheGlyphs) {
    auto plain = style_of(32, 40);
    plain.color = Color::rgba(255, 255, 255);
    auto outlined = plain.with_outline(true, 2, Color::rgba(0, 0, 160));
    EXPECT_TRUE(outlined.outline.present);
    // An outline exists only when it is switched on and has a width above zero; either one missing
    // leaves it absent.
    EXPECT_FALSE(plain.with_outline(true, 0, Color::rgba(0, 0, 0)).outline.present);
    EXPECT_FALSE(plain.with_outline(false, 2, Color::rgba(0, 0, 0)).outline.present);
    auto a = canvas(160, 48), b = canvas(160, 48);
    fonts().draw_text(a, "Ab 字", plain, 4, 4);
    fonts().draw_text(b, "Ab 字", outlined, 4, 4);
    save(b, "outline.png");
    // ink_of counts by alpha, whatever the colour, so the surplus is the area the stroke adds
    // outside the white glyphs.
    EXPECT_GT(ink_of(b.pixmap()).pixels, ink_of(a.pixmap()).pixels + 100);
}

TEST_F(Draw, WrappedBlockDrawsEveryLine) {
    auto style = style_of(18, 24);
    style.wrap = true;
    const char* text = "候选窗口会把很长的一段说明文字换行显示, and English words wrap at spaces too.";
    auto size = fonts().measure(text, style, 180);
    // 72 is three lines of 24, so the text must really have wrapped at 180.
    EXPECT_GE(size.height, 72);
    auto cv = canvas(190, static_cast<std::uint32_t>(size.height) + 4);
    cv.fill_rect(0, 0, 190, size.height + 4, Color::rgba(255, 255, 255));
    Canvas only = canvas(190, static_cast<std::uint32_t>(size.height) + 4);
    // The wrap width has to be the one given to measure, or the lines would break elsewhere and
    // the canvas height would no longer fit.
    fonts().draw_text(only, text, style, 2, 2, 180.0f);
    fonts().draw_text(cv, text, style, 2, 2, 180.0f);
    save(cv, "wrapped.png");
    auto ink = ink_of(only.pixmap());
    EXPECT_LE(ink.right, 2u + 181u);
    // Ink must reach about where the last line begins: for three lines, height 72, it has to pass
    // row 48, and the third line box starts at 2 + 48 = 50.
    EXPECT_GT(ink.bottom, static_cast<std::uint32_t>(size.height) - 24);
}

}  // namespace
}  // namespace tessaline

namespace tessaline {
namespace {

class Bidi : public testing::SharedFonts {};

TEST_F(Bidi, RightToLeftRunsAreDrawnInVisualOrder) {
    auto style = testing::style_of(24, 32);
    // Hebrew from DejaVu Sans: "shalom" between two Latin words.
    const char* text = "abc שלום xyz";
    auto size = fonts().measure(text, style);
    // Reordering moves runs but keeps their advances, so the whole is as wide as its parts. The
    // spaces are measured with the Latin words they touch.
    EXPECT_NEAR(size.width,
                fonts().measure("abc ", style).width + fonts().measure("שלום", style).width +
                    fonts().measure(" xyz", style).width,
                0.5);
    auto cv = Canvas(std::move(*Pixmap::create(static_cast<std::uint32_t>(size.width) + 8, 40)));
    cv.fill_rect(0, 0, size.width + 8, 40, Color::rgba(255, 255, 255));
    fonts().draw_text(cv, text, style, 4, 4);
    testing::write_png(cv.pixmap(), "/tmp/tessaline-text/bidi.png");
    // Right to left, the word's first letter (shin) is its rightmost: the
    // shin drawn alone at the word's right end inks the same pixels.
    float shin = fonts().measure("ש", style).width;
    float whole = fonts().measure("שלום", style).width;
    auto word = Canvas(std::move(*Pixmap::create(120, 40)));
    fonts().draw_text(word, "שלום", style, 4, 4);
    auto letter = Canvas(std::move(*Pixmap::create(120, 40)));
    // Shifts the lone letter so that its right end meets the word's. If the word is 60 wide and
    // the shin 18, it starts at 4 + 60 - 18 = 46.
    fonts().draw_text(letter, "ש", style, 4 + whole - shin, 4);
    std::size_t inked = 0, missed = 0;
    for (std::uint32_t y = 0; y < 40; ++y)
        for (std::uint32_t x = 0; x < 120; ++x) {
            if ((letter.pixmap().pixel(x, y) >> 24) < 128) continue;
            ++inked;
            // The two limits differ on purpose: a letter pixel of at least 128 needs only 64 in
            // the word, which absorbs small differences in edge smoothing.
            missed += (word.pixmap().pixel(x, y) >> 24) < 64;
        }
    // Without this, a letter that drew nothing would leave missed at 0 and the test would pass.
    EXPECT_GT(inked, 30u);
    EXPECT_EQ(missed, 0u);
}

}  // namespace
}  // namespace tessaline

namespace tessaline {
namespace {

class Extremes : public testing::SharedFonts {};

TEST_F(Extremes, HugeAndNonFiniteNumbersDrawNothingOversized) {
    auto cv = Canvas(std::move(*Pixmap::create(64, 64)));
    // 3e9 is finite but does not fit a signed 32-bit integer, infinity and NaN defeat ordinary
    // range comparisons, and 0 and -5 leave no glyph area at all.
    const float sizes[] = {1e6f, 3e9f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                           0, -5};
    for (float size : sizes) {
        auto style = testing::style_of(size, 20);
        fonts().measure("A中😀", style);
        fonts().draw_text(cv, "A中😀", style, 0, 0);
        // Here the position is the hostile value: a NaN x compares false with everything, and a y
        // of 1e30 is beyond any integer pixel coordinate.
        fonts().draw_text(cv, "A", style, std::numeric_limits<float>::quiet_NaN(), 1e30f);
    }
    // Getting here is the whole test: every call returned for every size.
    SUCCEED();
}

}  // namespace
}  // namespace tessaline
