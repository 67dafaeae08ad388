/*
 * Draws small vector icons at a requested size and hands the built-in ones out as shared objects.
 * A paint method builds its shape on a private raster, with fills, strokes and erased cut-outs,
 * and blend_raster then lays the finished pixels on the canvas. The detour matters because erasing
 * on the target itself would also wipe what was drawn there before. Shapes are given as fractions
 * of the size, while line widths are held to at least 1 pixel.
 */
#include "veltrana-render/renderer/icons.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "tessaline/canvas/canvas.hpp"
#include "tessaline/canvas/path.hpp"
#include "tessaline/geometry.hpp"
#include "veltrana-base/numbers/round.hpp"

namespace veltrana::render::renderer::icons {
namespace {

using tessaline::BlendMode;
using tessaline::Canvas;
using tessaline::Color;
using tessaline::Path;

// The icon's square raster: ceil(size) + 1 pixels a side. None when the side
// overflows or passes the toolkit's bitmap cap (a theme's size is no bound).
std::optional<Canvas> icon_raster(float size) {
    const std::uint32_t side = tessaline::saturate_u32(std::ceil(static_cast<double>(size)));
    // Stops before side + 1, which would wrap to 0 at this value.
    if (side == UINT32_MAX) return std::nullopt;
    auto pixmap = tessaline::Pixmap::create(side + 1, side + 1);
    if (!pixmap) return std::nullopt;
    return Canvas(std::move(*pixmap));
}

// The raster onto the canvas, its top-left pixel at the rounded position.
void blend_raster(Canvas& target, Canvas&& raster, float x, float y) {
    const auto pixmap = std::move(raster).into_pixmap();
    target.blend_pixels(base::numbers::round_to_int<std::int32_t>(x), base::numbers::round_to_int<std::int32_t>(y),
                        pixmap);
}

void paint(Canvas& c, const std::optional<Path>& path, Color color) {
    if (path) c.fill_path(*path, color, BlendMode::SourceOver);
}
// Clear removes coverage whatever the source colour, so the black here never shows.
void erase(Canvas& c, const std::optional<Path>& path) {
    if (path) c.fill_path(*path, Color::rgba(0, 0, 0, 255), BlendMode::Clear);
}

// Gear silhouette pulled inward by d, so that one function gives both the outer edge and the
// cut-out.
std::optional<Path> gear_outline(float s, float d) {
    const float c = 0.5f * s;
    const float r_in = 0.36f * s - d;
    const float r_out = 0.48f * s - d;
    // Negated so that NaN is refused along with zero and negative radii. At s = 2 and d = 1 the
    // inner radius is 0.72 - 1 = -0.28, so there is no inset shape to erase.
    if (!(r_in > 0)) return std::nullopt;
    constexpr float pi = std::numbers::pi_v<float>;
    Path::Builder b;
    bool first = true;
    for (int k = 0; k < 8; ++k) {
        const float a = static_cast<float>(k) * pi / 4;
        // Tooth k is centred on k * 45 degrees: it rises from the inner radius at -12.6, crosses
        // the outer one from -8.1 to 8.1 and drops back at 12.6. A straight line to the next tooth
        // forms the valley.
        const float angles[4] = {a - 0.07f * pi, a - 0.045f * pi, a + 0.045f * pi, a + 0.07f * pi};
        const float radii[4] = {r_in, r_out, r_out, r_in};
        for (int i = 0; i < 4; ++i) {
            const float px = c + radii[i] * std::cos(angles[i]);
            const float py = c + radii[i] * std::sin(angles[i]);
            if (first) b.move_to(px, py);
            else b.line_to(px, py);
            first = false;
        }
    }
    b.close();
    return std::move(b).finish();
}

// Four circles, and a rectangle that fills the base between the two low ones. The inset d shortens
// the radii and lifts the base. At s = 100 the low circles and the rectangle end at y = 88, and
// with d = 8 at y = 80, so the bottom stays flat.
std::optional<Path> cloud_shape(float s, float d) {
    Path::Builder b;
    bool any = false;
    auto add = [&](const std::optional<Path>& p) {
        if (!p) return;
        b.append(*p);
        any = true;
    };
    add(tessaline::circle_path(0.34f * s, 0.6f * s, 0.23f * s - d));
    add(tessaline::circle_path(0.63f * s, 0.5f * s, 0.3f * s - d));
    add(tessaline::circle_path(0.25f * s, 0.72f * s, 0.16f * s - d));
    add(tessaline::circle_path(0.77f * s, 0.72f * s, 0.16f * s - d));
    if (0.88f * s - d > 0.6f * s) add(Path::rect(0.25f * s, 0.6f * s, 0.77f * s - 0.25f * s, 0.88f * s - d - 0.6f * s));
    if (!any) return std::nullopt;
    return std::move(b).finish();
}

// A stroke of lines that collapse to a point (size 0) would leave a round
// dot; such a shape cannot be built, so it draws nothing.
bool strokable(float s) { return s > 0; }

// Everything outside the box (left, top, right, bottom on the raster) cleared.
void erase_outside(Canvas& c, float l, float t, float r, float b) {
    const float n = static_cast<float>(c.width());
    auto clear = [&](float x0, float y0, float x1, float y1) {
        // A box edge beyond the raster gives a strip of negative extent, which is skipped.
        if (x1 >= x0 && y1 >= y0) erase(c, Path::rect(x0, y0, x1 - x0, y1 - y0));
    };
    clear(0, 0, n, t);
    clear(0, b, n, n);
    clear(0, t, l, b);
    clear(r, t, n, b);
}

}  // namespace

void Gear::paint(Canvas& canvas, float x, float y, float s, Color color) const {
    auto raster = icon_raster(s);
    if (!raster) return;
    const float c = 0.5f * s;
    const float w = std::max(0.09f * s, 1.0f);
    // Order matters: fill, hollow out the inset, clear the disc for the hub, then draw the hub as
    // a ring. At s = 100 the ring runs from radius 18 to 27. The icons:: prefix is needed because
    // the member named paint hides the free function.
    icons::paint(*raster, gear_outline(s, 0), color);
    erase(*raster, gear_outline(s, w));
    erase(*raster, tessaline::circle_path(c, c, 0.18f * s + w));
    const auto ring = tessaline::circle_path(c, c, 0.18f * s + w);
    const auto hole = tessaline::circle_path(c, c, 0.18f * s);
    // Both are required, since a ring without its hole would be a solid disc.
    if (ring && hole) {
        icons::paint(*raster, ring, color);
        erase(*raster, hole);
    }
    blend_raster(canvas, std::move(*raster), x, y);
}

void Close::paint(Canvas& canvas, float x, float y, float s, Color color) const {
    auto raster = icon_raster(s);
    if (!raster) return;
    Path::Builder b;
    b.move_to(0.33f * s, 0.33f * s);
    b.line_to(0.67f * s, 0.67f * s);
    b.move_to(0.67f * s, 0.33f * s);
    b.line_to(0.33f * s, 0.67f * s);
    // Two separate lines meet in no join, so round joins draw the same as miters.
    auto path = std::move(b).finish();
    if (path && strokable(s)) raster->stroke_path_round(*path, std::max(0.08f * s, 1.0f), color);
    blend_raster(canvas, std::move(*raster), x, y);
}

void Cloud::paint(Canvas& canvas, float x, float y, float s, Color color) const {
    auto raster = icon_raster(s);
    if (!raster) return;
    icons::paint(*raster, cloud_shape(s, 0), color);
    // Erasing the inset copy leaves an outline; at s = 10 its width is max(0.8, 1) = 1.
    erase(*raster, cloud_shape(s, std::max(0.08f * s, 1.0f)));
    blend_raster(canvas, std::move(*raster), x, y);
}

void Chevron::paint(Canvas& canvas, float x, float y, float s, Color color) const {
    auto raster = icon_raster(s);
    if (!raster) return;
    const float c = 0.5f * s, r = 0.22f * s, h = 0.11f * s;
    // With s = 100 and right_ set the points are (39, 28), (61, 50) and (39, 72), so the tip is on
    // the right.
    const float sign = right_ ? -1.0f : 1.0f;
    Path::Builder b;
    b.move_to(c + sign * h, c - r);
    b.line_to(c - sign * h, c);
    b.line_to(c + sign * h, c + r);
    auto path = std::move(b).finish();
    if (path && strokable(s)) raster->stroke_path_round(*path, std::max(0.13f * s, 1.0f), color);
    blend_raster(canvas, std::move(*raster), x, y);
}

void RootIcon::paint(Canvas& canvas, float x, float y, float s, Color color) const {
    if (!glyph_) return;
    auto raster = icon_raster(s);
    if (!raster) return;
    // Without a box the glyph is taken to fill a 1000 by 1000 square and is not enlarged.
    float l = 0, t = 0, r = 1000, b = 1000, g = 1;
    if (glyph_->box) {
        l = glyph_->box->left, t = glyph_->box->top, r = glyph_->box->right, b = glyph_->box->bottom;
        const float e = std::max(r - l, b - t);
        // Fits the box's longer side to the icon, enlarging by 1.5 at most: 800 units give 1.25
        // and fill it, while 400 would need 2.5 and end at 0.6 of the size. An empty box takes
        // 1.5, which avoids a division by zero.
        g = e > 0 ? std::min(1000 / e, 1.5f) : 1.5f;
    }
    const float c = 0.5f * s;
    const float k = s / 1000 * g;
    const float tx = c - (l + (r - l) / 2) * k;
    const float ty = c - (t + (b - t) / 2) * k;
    const auto shape = glyph_->path.transformed({k, k, tx, ty});
    if (!shape) return;
    icons::paint(*raster, shape, color);
    if (glyph_->box) {
        // The same scale and shift carry the box onto the raster, and ink that spills past it is
        // cleared.
        const float L = l * k + tx, T = t * k + ty;
        erase_outside(*raster, L, T, L + (r - l) * k, T + (b - t) * k);
    }
    blend_raster(canvas, std::move(*raster), x, y);
}

std::shared_ptr<const tessaline::Icon> gear() {
    // Built once, on first use, and shared by later callers; the language makes this
    // initialisation thread-safe.
    static const auto instance = std::make_shared<const Gear>();
    return instance;
}
std::shared_ptr<const tessaline::Icon> close() {
    static const auto instance = std::make_shared<const Close>();
    return instance;
}
std::shared_ptr<const tessaline::Icon> cloud() {
    static const auto instance = std::make_shared<const Cloud>();
    return instance;
}
std::shared_ptr<const tessaline::Icon> chevron(bool right) {
    static const auto left_instance = std::make_shared<const Chevron>(false);
    static const auto right_instance = std::make_shared<const Chevron>(true);
    return right ? right_instance : left_instance;
}

std::shared_ptr<const tessaline::Icon> builtin(theme::IconName name) {
    switch (name) {
        case theme::IconName::Cloud: return cloud();
        case theme::IconName::Gear: return gear();
        case theme::IconName::ChevronLeft: return chevron(false);
        case theme::IconName::ChevronRight: return chevron(true);
        case theme::IconName::Close: return close();
    }
    // Reached for a value outside the enumerators above, so the caller still gets an icon.
    return close();
}

}  // namespace veltrana::render::renderer::icons
