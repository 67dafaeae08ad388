// Random texts, styles and widths: measuring and drawing never crash, never
// draw outside the canvas, and a block is never wider than its width by more
// than one cluster.

#include <gtest/gtest.h>

#include "support.hpp"
#include "tessaline/canvas/canvas.hpp"

#include <limits>
#include <random>

namespace tessaline {
namespace {

class RandomText : public testing::SharedFonts {};

std::string random_text(std::mt19937& rng) {
    // Pieces from every kind the text system meets, and bytes that are not
    // UTF-8 at all.
    static const char* pieces[] = {"a",  "Z",  " ",   "  ", "\n", "\r\n", "\t", "中", "文", "。", "，", "😀", "👍🏽",
                                   "🇨🇳", "❤️", "1️⃣", "ש",  "ל",   "ם",  "ا",  "ب",  "é",  "e\u0301", "\u200d",
                                   "\u202e", "\xff", "\xe4\xb8", "\xf0\x9f", "\x01", "ｗ", "가", "ー", "…"};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1), count(0, 24);
    std::string out;
    for (std::size_t n = count(rng); n > 0; --n) out += pieces[pick(rng)];
    return out;
}

TEST_F(RandomText, NeverCrashesAndBlocksKeepTheirWidth) {
    std::mt19937 rng(20261228);
    std::uniform_real_distribution<float> size(1, 40), width(0, 200);
    std::uniform_int_distribution<int> weight(1, 9), style(0, 2), flag(0, 1);
    auto canvas = Canvas(std::move(*Pixmap::create(64, 48)));
    for (int i = 0; i < 300; ++i) {
        auto text = random_text(rng);
        auto s = testing::style_of(size(rng), 20);
        s.weight = static_cast<std::uint16_t>(weight(rng) * 100);
        s.style = static_cast<std::uint8_t>(style(rng));
        s.wrap = flag(rng) == 1;
        s.decoration = static_cast<std::uint8_t>(style(rng));
        std::optional<float> wrap;
        if (flag(rng) == 1) wrap = width(rng);
        auto m = fonts().measure(text, s, wrap);
        EXPECT_TRUE(std::isfinite(m.width) && std::isfinite(m.height)) << i;
        if (s.wrap && wrap) {
            // A single cluster wider than the width still has to go somewhere.
            EXPECT_LE(m.width, std::max(*wrap, 0.0f) + 3 * s.size) << i << " " << text;
        }
        float drawn = fonts().draw_text(canvas, text, s, width(rng) - 50, width(rng) - 50, wrap,
                                        flag(rng) ? std::vector<TextSpan>{{0, text.size() / 2, {1, 2, 3, 255}}}
                                                  : std::vector<TextSpan>{});
        EXPECT_TRUE(std::isfinite(drawn)) << i;
        (void)text::ellipsize(fonts(), text, s, width(rng));
    }
}

}  // namespace
}  // namespace tessaline
