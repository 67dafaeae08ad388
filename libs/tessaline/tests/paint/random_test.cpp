// Random boxes and shadows, with the values broken themes produce (NaN,
// infinities, huge and negative numbers), never crash, never address a
// pixel outside the canvas (the sanitizers watch) and never make a mask
// larger than the canvas.

#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "tessaline/paint/box.hpp"
#include "tessaline/paint/shadow.hpp"

namespace tessaline::scene::draw {
namespace {

// One generator serves every kind of value, so the order of calls fixes the sequence: an extra
// draw anywhere changes all that follow it.
class Values {
public:
    explicit Values(std::uint32_t seed) : rng_(seed) {}

    float any() {
        static constexpr float special[] = {std::numeric_limits<float>::quiet_NaN(),
                                            std::numeric_limits<float>::infinity(),
                                            -std::numeric_limits<float>::infinity(),
                                            1e6f, -1e6f, 1e30f, 0.0f, -0.0f, 0.5f, 8193.0f};
        std::uniform_int_distribution<int> pick(0, 3);
        // One draw in four picks from the table, each entry being equally likely.
        if (pick(rng_) == 0) return special[std::uniform_int_distribution<std::size_t>(0, std::size(special) - 1)(rng_)];
        // Reaches past both sides of the 64-pixel canvas, so rectangles can start left of it or
        // beyond its right edge. Negative sizes, radii and widths come up as well.
        return std::uniform_real_distribution<float>(-20, 90)(rng_);
    }
    bool coin() { return std::uniform_int_distribution<int>(0, 1)(rng_) == 1; }
    std::uint32_t colour() { return std::uniform_int_distribution<std::uint32_t>()(rng_); }

private:
    std::mt19937 rng_;
};

TEST(RandomBoxes, NeverCrashOrGrowPastTheCanvas) {
    Values v(20251228);
    auto bitmap = Pixmap::create(6, 6);
    // As rows are 6 long, i % 3 depends on the column alone: columns 0 and 3 are opaque, the
    // others half transparent. The slices thus mix both kinds.
    for (std::uint32_t i = 0; i < 36; ++i) bitmap->set_pixel(i % 6, i / 6, i % 3 == 0 ? 0xFF0000FFu : 0x80202020u);
    SharedPixmap shared = std::make_shared<const Pixmap>(std::move(*bitmap));
    auto svg = SvgImage::parse(R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="4" height="8" fill="red"/></svg>)");
    ASSERT_TRUE(svg.ok());

    for (int round = 0; round < 300; ++round) {
        Canvas canvas(std::move(*Pixmap::create(64, 64)));
        // Zero, one or two nested clips, themselves made of broken values.
        if (v.coin()) canvas.push_clip(v.any(), v.any(), v.any(), v.any(), v.any());
        if (v.coin()) canvas.push_clip(v.any(), v.any(), v.any(), v.any(), v.any());
        const Rect rect{v.any(), v.any(), v.any(), v.any()};
        BoxContent box;
        box.radius = v.any();
        if (v.coin()) box.border = Border{v.any(), Color(v.colour())};
        const Insets insets{v.any(), v.any(), v.any(), v.any()};
        // Chosen by the round rather than at random, so 300 rounds give each kind exactly 50. The
        // default case keeps the fill that BoxContent starts with.
        switch (round % 6) {
        case 0: box.fill.value = Fill::Solid{Color(v.colour())}; break;
        case 1: box.fill.value = Fill::Linear{v.any(), {{Color(v.colour()), v.any()}, {Color(v.colour()), v.any()}}}; break;
        case 2: box.fill.value = Fill::Radial{v.any(), v.any(), {{Color(v.colour()), v.any()}}}; break;
        case 3: box.fill.value = Fill::Image{shared, v.coin(), v.any(), insets}; break;
        case 4: box.fill.value = Fill::Svg{*svg, v.coin(), v.any(), insets}; break;
        default: break;
        }
        draw_box(canvas, rect, box);
        draw_box_outset(canvas, rect, box, v.any());

        Shadow s{v.any(), v.any(), v.any(), v.any(), Color(v.colour()), v.coin()};
        // Captures box by reference, so the shadow takes the shape of the very box drawn above,
        // border and radius included.
        auto painter = [&](Canvas& c, Rect r, float spread) -> Result<void> {
            draw_box_outset(c, r, box, spread);
            return {};
        };
        auto mask = shadow::shadow_mask(64, 64, rect, s, painter);
        ASSERT_TRUE(mask.ok()) << round;
        // Success without a mask is a valid outcome, so the bounds are checked just when there is
        // one.
        if (mask->has_value()) {
            const auto& m = **mask;
            // The canvas size caps the mask, however large the blur, spread or offset.
            ASSERT_LE(m.width, 64) << round;
            ASSERT_LE(m.height, 64) << round;
            ASSERT_GE(m.x, 0) << round;
            // Draws through the same clips, reading coverage by the mask's own width and height,
            // so a buffer that did not match them would be noticed here.
            canvas.fill_coverage(m.x, m.y, m.width, m.height, m.coverage, s.color);
        }
    }
}

}  // namespace
}  // namespace tessaline::scene::draw
