#pragma once
// Geometry the toolkit shares: 32-bit float canvas pixels, origin top left,
// y downwards. Layout results are never rounded; painting rounds origins
// down and far edges up when it makes pixmaps, and every float-to-integer
// conversion saturates (NaN gives 0).

#include <cmath>
#include <cstdint>

#include "veltrana-base/numbers/round.hpp"

namespace tessaline {

struct Point {
    float x = 0;
    float y = 0;
    constexpr bool operator==(const Point&) const = default;
};

struct Size {
    float width = 0;
    float height = 0;
    constexpr bool operator==(const Size&) const = default;
};

// A rectangle by origin and size.
struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    constexpr float right() const { return x + width; }
    constexpr float bottom() const { return y + height; }
    bool is_finite() const {
        return std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height) &&
               std::isfinite(x + width) && std::isfinite(y + height);
    }
    // Finite with no negative side: the only rectangles that are drawn. Any
    // other comes from a broken theme value or layout and is refused.
    bool is_drawable() const { return is_finite() && width >= 0 && height >= 0; }
    constexpr bool operator==(const Rect&) const = default;
};

// A rectangle by its four edges, in float pixels; empty when left is not
// below right or top not below bottom.
struct Edges {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    constexpr bool operator==(const Edges&) const = default;
};

// Whole pixels, x1 and y1 exclusive.
struct IntRect {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    constexpr bool empty() const { return x1 <= x0 || y1 <= y0; }
    constexpr bool operator==(const IntRect&) const = default;
};

// Insets of an image, in its own pixels (or SVG units): as CSS orders them.
struct Insets {
    float top = 0;
    float right = 0;
    float bottom = 0;
    float left = 0;
    constexpr bool operator==(const Insets&) const = default;
};

// Scale then translate: (x, y) -> (x * sx + tx, y * sy + ty).
struct ScaleTranslate {
    float sx = 1;
    float sy = 1;
    float tx = 0;
    float ty = 0;
    constexpr bool operator==(const ScaleTranslate&) const = default;
};

// A general 2D affine map, in the rasteriser's order:
// (x, y) -> (a x + c y + e, b x + d y + f).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    Point apply(double x, double y) const {
        return {static_cast<float>(a * x + c * y + e), static_cast<float>(b * x + d * y + f)};
    }
    // Finite and invertible: the only maps a picture can be drawn through.
    bool is_drawable() const {
        const double det = a * d - b * c;
        return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) && std::isfinite(e) &&
               std::isfinite(f) && std::isfinite(det) && det != 0;
    }
    constexpr bool operator==(const Affine&) const = default;
};

// Saturating conversions (NaN gives 0), as painting uses them.
inline std::int32_t saturate_i32(double v) { return veltrana::base::numbers::saturating_cast<std::int32_t>(v); }
inline std::uint32_t saturate_u32(double v) { return veltrana::base::numbers::saturating_cast<std::uint32_t>(v); }
// Half away from zero, then saturating.
inline std::uint32_t round_u32(double v) { return veltrana::base::numbers::round_to_int<std::uint32_t>(v); }

// The largest side, in pixels, of any bitmap the toolkit makes. Theme
// numbers (a blur, a spread, an animation's scale) size bitmaps, and without
// a cap a value of 1e6 would ask for gigabytes before anything could refuse it.
inline constexpr std::uint32_t max_bitmap_side = 8192;

}  // namespace tessaline
