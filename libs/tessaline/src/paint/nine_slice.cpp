// Nine-slice drawing of bitmaps: corners at their own size, edges and the
// middle stretched; cells of one colour are filled instead of resampled,
// as themes commonly use such cells for their stretchable middles.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tessaline/paint/box.hpp"

namespace tessaline::scene::draw {

namespace {

// Half away from zero, as the grid's inner edges are placed.
float round_half_away(float v) { return std::round(v); }

// A pixel column or row index clamped into [0, limit]: insets from a theme
// can lie outside the bitmap, and the scan must never leave it.
std::uint32_t clamp_index(double v, std::uint32_t limit) {
    if (!(v > 0)) return 0;
    return static_cast<std::uint32_t>(std::min<double>(v, limit));
}

// The straight colour of a premultiplied pixel (Color's layout).
Color straight(std::uint32_t p) {
    const std::uint32_t a = p >> 24;
    if (a == 255) return Color(p);
    auto channel = [&](std::uint32_t c) {
        double v = std::fmin(255.0, std::fmax(0.0, double(c) / (double(a) / 255.0) + 0.5));
        return static_cast<std::uint32_t>(v);
    };
    return Color(channel(p & 0xFF) | channel(p >> 8 & 0xFF) << 8 | channel(p >> 16 & 0xFF) << 16 | a << 24);
}

// The one colour of the source block, when every pixel of it is the same.
std::optional<std::uint32_t> uniform_colour(const Pixmap& bitmap, float left, float top, float right, float bottom) {
    const std::uint32_t x0 = clamp_index(std::floor(left), bitmap.width());
    const std::uint32_t x1 = clamp_index(std::ceil(right), bitmap.width());
    const std::uint32_t y0 = clamp_index(std::floor(top), bitmap.height());
    const std::uint32_t y1 = clamp_index(std::ceil(bottom), bitmap.height());
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    const std::uint32_t first = bitmap.pixel(x0, y0);
    for (std::uint32_t y = y0; y < y1; ++y)
        for (std::uint32_t x = x0; x < x1; ++x)
            if (bitmap.pixel(x, y) != first) return std::nullopt;
    return first;
}

}  // namespace

NineSliceGrid nine_slice_grid(Rect rect, std::uint32_t bw, std::uint32_t bh, Insets in, float scale) {
    const float s = std::fmax(scale, 1.1920929e-7f);
    const float w = float(bw), h = float(bh);
    // Both corners shrink together when their insets do not fit the box.
    const float kx = std::fmax((in.left + in.right) / s / rect.width, 1.0f);
    const float ky = std::fmax((in.top + in.bottom) / s / rect.height, 1.0f);
    return {
        {0, in.left, w - in.right, w},
        {0, in.top, h - in.bottom, h},
        {rect.x, round_half_away(rect.x + in.left / s / kx), round_half_away(rect.x + rect.width - in.right / s / kx),
         rect.x + rect.width},
        {rect.y, round_half_away(rect.y + in.top / s / ky), round_half_away(rect.y + rect.height - in.bottom / s / ky),
         rect.y + rect.height},
    };
}

void draw_nine_slice(Canvas& canvas, Rect rect, const SharedPixmap& bitmap, Insets insets, float scale,
                     const Mask* mask) {
    if (!bitmap || !rect.is_drawable()) return;
    const NineSliceGrid g = nine_slice_grid(rect, bitmap->width(), bitmap->height(), insets, scale);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const float sl = g.source_columns[col], sr = g.source_columns[col + 1];
            const float st = g.source_rows[row], sb = g.source_rows[row + 1];
            const float tl = g.target_columns[col], tr = g.target_columns[col + 1];
            const float tt = g.target_rows[row], tb = g.target_rows[row + 1];
            // "Not above" also skips NaN edges.
            if (!(sr > sl) || !(sb > st) || !(tr > tl) || !(tb > tt)) continue;
            auto outline = Path::rect(tl, tt, tr - tl, tb - tt);
            if (!outline) continue;
            if (auto colour = uniform_colour(*bitmap, sl, st, sr, sb)) {
                canvas.fill_path_with_shader(*outline, SolidShader{straight(*colour)}, mask);
                continue;
            }
            const float sx = (tr - tl) / (sr - sl), sy = (tb - tt) / (sb - st);
            auto pattern = make_image_pattern(bitmap, {sx, sy, tl - sl * sx, tt - st * sy});
            if (pattern) canvas.fill_path_with_shader(*outline, *pattern, mask);
        }
    }
}

}  // namespace tessaline::scene::draw
