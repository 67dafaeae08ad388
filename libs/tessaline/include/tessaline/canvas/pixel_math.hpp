#pragma once
// The integer pixel formulas every pixel operation shares. Channels are
// independent, so they work on a pixel in either bit layout; only alpha must
// be the top byte, which it is in both.

#include <algorithm>
#include <cstdint>

namespace tessaline::canvas {

// v x m scaled by 1/255, rounded: (v x m + 127) div 255. The operand stays
// below 65,536, where the compiler's multiply-and-shift division is exact.
constexpr std::uint32_t mul255(std::uint32_t v, std::uint32_t m) { return (v * m + 127) / 255; }

// Each of the four channels scaled by a mask byte m.
constexpr std::uint32_t scale_pixel(std::uint32_t p, std::uint32_t m) {
    if (m == 255) return p;
    return mul255(p & 0xFF, m) | mul255(p >> 8 & 0xFF, m) << 8 | mul255(p >> 16 & 0xFF, m) << 16 |
           mul255(p >> 24, m) << 24;
}

// Premultiplied source over premultiplied destination.
constexpr std::uint32_t blend_over(std::uint32_t s, std::uint32_t d) {
    std::uint32_t sa = s >> 24;
    std::uint32_t k = 255 - sa;
    std::uint32_t oa = std::min<std::uint32_t>(255, sa + mul255(d >> 24, k));
    std::uint32_t out = oa << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        std::uint32_t c = std::min<std::uint32_t>(255, (s >> shift & 0xFF) + mul255(d >> shift & 0xFF, k));
        out |= std::min(c, oa) << shift;
    }
    return out;
}

}  // namespace tessaline::canvas
