/*
 * Computes the glow's colours, strip geometry and pixels without any state of its own: the same
 * strip, colour, time and intensity give the same bytes.
 */
#include "clipboard_app/system/neon/shade.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace veltrana::clipboard_app::system::neon {

Colour rate_colour(std::uint64_t rate) {
    if (rate >= 10'485'760) return fastest_colour;
    if (rate >= 1'048'576) return fast_colour;
    return base_colour;
}

// A monitor of 1920 by 1080 gets 1080 / 40 = 27; for 1366 by 768 the 19 is raised to the default
// minimum of 20. min must not exceed max.
std::int32_t thickness(std::int32_t monitor_width, std::int32_t monitor_height, std::int32_t min, std::int32_t max) {
    return std::clamp(std::min(monitor_width, monitor_height) / 40, min, max);
}

std::array<Strip, 4> strips(std::int32_t w, std::int32_t h, std::int32_t min, std::int32_t max) {
    const std::int32_t t = thickness(w, h, min, max);
    // The side strips run the full height, so they share the corners with the top and bottom ones.
    return {Strip{w, t, w, h, Edge::Top, 0, 0}, Strip{w, t, w, h, Edge::Bottom, 0, h - t},
            Strip{t, h, w, h, Edge::Left, 0, 0}, Strip{t, h, w, h, Edge::Right, w - t, 0}};
}

void paint(const Strip& strip, std::span<std::uint8_t> pixels, bool swap, Colour colour, float time,
           float intensity) {
    const double W = strip.monitor_width;
    const double H = strip.monitor_height;
    const double P = 2 * (W + H);
    const double T = strip.thickness();
    if (strip.width <= 0 || strip.height <= 0 || T <= 0 || P <= 0) return;
    const auto byte = [](double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0)); };
    for (std::int32_t y = 0; y < strip.height; ++y) {
        for (std::int32_t x = 0; x < strip.width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * strip.width + x) * 4;
            if (at + 4 > pixels.size()) return;
            double d = 0, e = 0;
            // d is the way clockwise along the monitor's edge from its top-left corner, e the
            // distance from the screen edge. At 1920 by 1080 the right strip starts at d = 1920
            // and the bottom one at its right end with d = 3001.
            switch (strip.edge) {
            case Edge::Top: d = x, e = y; break;
            case Edge::Right: d = W + y, e = strip.width - 1 - x; break;
            case Edge::Bottom: d = 2 * W + H - x, e = strip.height - 1 - y; break;
            case Edge::Left: d = 2 * (W + H) - y, e = x; break;
            }
            const double falloff = std::pow(std::max(1 - e / T, 0.0), 2);
            // Three whole waves fit the perimeter, so the light has no seam where d returns to 0.
            // The factor stays between 0.24 and 1.
            const double shimmer = 0.62 + 0.38 * std::cos(2 * std::numbers::pi * (3 * d / P - 0.7 * time));
            const double a = falloff * shimmer * intensity;
            std::uint8_t b = byte(colour.blue * a), g = byte(colour.green * a), r = byte(colour.red * a);
            if (swap) std::swap(b, r);
            pixels[at] = b;
            pixels[at + 1] = g;
            pixels[at + 2] = r;
            // At a = 0.5 the alpha is 127, and no colour byte exceeds it, as premultiplied pixels
            // need.
            pixels[at + 3] = byte(255 * a);
        }
    }
}

}  // namespace veltrana::clipboard_app::system::neon
