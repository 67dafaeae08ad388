#pragma once
// The toolkit's colour: straight (not premultiplied) RGBA in one 32-bit
// value, red in bits 0-7, green 8-15, blue 16-23, alpha 24-31. Colours travel
// straight and are premultiplied only where they are drawn.

#include <cstdint>

namespace tessaline {

struct Color {
    std::uint32_t value = 0;

    constexpr Color() = default;
    constexpr explicit Color(std::uint32_t v) : value(v) {}
    static constexpr Color rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
        return Color(std::uint32_t{r} | std::uint32_t{g} << 8 | std::uint32_t{b} << 16 | std::uint32_t{a} << 24);
    }

    constexpr std::uint8_t red() const { return static_cast<std::uint8_t>(value); }
    constexpr std::uint8_t green() const { return static_cast<std::uint8_t>(value >> 8); }
    constexpr std::uint8_t blue() const { return static_cast<std::uint8_t>(value >> 16); }
    constexpr std::uint8_t alpha() const { return static_cast<std::uint8_t>(value >> 24); }

    // The premultiplied pixel of this colour, in the same bit layout, each
    // channel scaled by alpha as (v x a + 127) div 255.
    std::uint32_t premultiplied() const;

    // The colour between `from` and `to` at t (not clamped: t outside 0-1
    // extrapolates), interpolated in premultiplied form so that a fade to a
    // transparent colour does not darken on the way.
    static Color mix(Color from, Color to, float t);

    // `top` composited over `base` with straight alpha; the base with alpha
    // 0 when nothing is left.
    static Color over(Color base, Color top);

    constexpr bool operator==(const Color&) const = default;
};

}  // namespace tessaline
