/*
 * Packs colours into words with red in the lowest byte and alpha in the highest, and blends pairs
 * of them. mix and over both weight each channel by its alpha, add, and divide by the resulting
 * alpha, so a transparent colour does not tint the result.
 */
#include "tessaline/color.hpp"

#include <algorithm>
#include <cmath>

#include "tessaline/canvas/pixel_math.hpp"
#include "veltrana-base/numbers/round.hpp"

namespace tessaline {

std::uint32_t Color::premultiplied() const {
    std::uint32_t a = alpha();
    return canvas::mul255(red(), a) | canvas::mul255(green(), a) << 8 | canvas::mul255(blue(), a) << 16 | a << 24;
}

namespace {
std::uint32_t channel_byte(float v) {
    // Half away from zero, clamped; NaN gives 0 as every conversion does.
    int c = veltrana::base::numbers::round_to_int<int>(v);
    return static_cast<std::uint32_t>(std::clamp(c, 0, 255));
}
}  // namespace

// From opaque red to transparent blue at t 0.5, a is 0.5, red is 127.5 / 0.5 = 255, blue is 0 and
// alpha is 128: red fades without turning purple. t is not clamped; channel_byte limits what an
// overshoot gives.
Color Color::mix(Color from, Color to, float t) {
    float af = static_cast<float>(from.alpha()) / 255.0f;
    float at = static_cast<float>(to.alpha()) / 255.0f;
    float a = (at - af) * t + af;
    // Keeps the division below away from zero; the result has the colour of to with alpha 0.
    if (a <= 0) return Color(to.value & 0x00FFFFFFu);
    auto channel = [&](std::uint8_t f, std::uint8_t o) {
        float pf = static_cast<float>(f) * af;
        float pt = static_cast<float>(o) * at;
        return channel_byte(((pt - pf) * t + pf) / a);
    };
    std::uint32_t r = channel(from.red(), to.red());
    std::uint32_t g = channel(from.green(), to.green());
    std::uint32_t b = channel(from.blue(), to.blue());
    std::uint32_t alpha = channel_byte(a * 255.0f);
    return Color(r | g << 8 | b << 16 | alpha << 24);
}

// Opaque white under black of alpha 51 gives a = 0.8 + 0.2 = 1 and channels of 255 * 0.8 = 204.
Color Color::over(Color base, Color top) {
    const float ab = static_cast<float>(base.alpha()) / 255.0f, at = static_cast<float>(top.alpha()) / 255.0f;
    const float a = ab * (1 - at) + at;
    // Here it is the base's colour that survives, not the top's.
    if (a <= 0) return Color(base.value & 0x00FFFFFFu);
    auto channel = [&](std::uint8_t b, std::uint8_t t) {
        return channel_byte((static_cast<float>(b) * ab * (1 - at) + static_cast<float>(t) * at) / a);
    };
    std::uint32_t r = channel(base.red(), top.red());
    std::uint32_t g = channel(base.green(), top.green());
    std::uint32_t b = channel(base.blue(), top.blue());
    std::uint32_t alpha = channel_byte(a * 255.0f);
    return Color(r | g << 8 | b << 16 | alpha << 24);
}

}  // namespace tessaline
