/*
 * Works out what a stack of nested clips lets through, and then how a shape must be drawn against
 * it. make_entry turns one rounded rectangle into an entry and folds in the entry below, so the
 * newest entry alone describes the whole stack. choose_shape_clip then compares a shape's edges
 * with two rectangles of that entry: bounds, outside which nothing shows, and inner, within which
 * no clip edge touches the shape.
 */
#include "tessaline/canvas/clip.hpp"

#include <algorithm>
#include <cmath>

namespace tessaline::canvas::clip {

namespace {
bool fractional(float v) { return v != std::floor(v); }
}  // namespace

ClipEntry make_entry(const ClipEntry* below, float x, float y, float width, float height, float radius,
                     std::uint32_t canvas_width, std::uint32_t canvas_height) {
    // fmax: a NaN side becomes 0, and so an empty clip.
    float w = std::fmax(width, 0.0f);
    float h = std::fmax(height, 0.0f);
    bool needs_mask = radius > 0 || fractional(x) || fractional(y) || fractional(w) || fractional(h);

    IntRect bounds;
    if (w > 0 && h > 0) {
        bounds = {saturate_i32(std::floor(x)), saturate_i32(std::floor(y)), saturate_i32(std::ceil(x + w)),
                  saturate_i32(std::ceil(y + h))};
    }
    Edges inner{x, y, x + w, y + h};
    if (needs_mask) {
        float r = std::fmin(std::fmin(radius, w / 2), h / 2);
        // Rounds inwards, while bounds round outwards. With x 10.5, width 20, height 20 and radius
        // 4, bounds run from 10 to 31 across and inner from 15 to 26.
        inner = {std::ceil(x) + r, std::ceil(y) + r, std::floor(x + w) - r, std::floor(y + h) - r};
    }
    // An outline that cannot be built still needs a path, one that covers no
    // pixel of the canvas, so that its mask lets nothing through.
    std::optional<Path> outline = rounded_rect_path(x, y, w, h, radius);
    if (!outline) outline = Path::rect(-2, -2, 1, 1);

    ClipEntry e;
    if (below) {
        e.paths = below->paths;
        // Disjoint clips leave the left edge past the right one: 0..10 with 20..30 gives 20..10.
        // No shape fits inside such an inner rectangle.
        bounds = {std::max(below->bounds.x0, bounds.x0), std::max(below->bounds.y0, bounds.y0),
                  std::min(below->bounds.x1, bounds.x1), std::min(below->bounds.y1, bounds.y1)};
        inner = {std::fmax(below->inner.left, inner.left), std::fmax(below->inner.top, inner.top),
                 std::fmin(below->inner.right, inner.right), std::fmin(below->inner.bottom, inner.bottom)};
        // A rounded or fractional clip lower down still cuts what is drawn under this one.
        needs_mask = needs_mask || below->needs_mask;
    }
    e.paths.push_back(std::move(*outline));
    e.bounds = bounds;
    e.inner = inner;
    e.canvas_width = canvas_width;
    e.canvas_height = canvas_height;
    e.needs_mask = needs_mask;
    return e;
}

ShapeClip choose_shape_clip(const ClipEntry& t, Edges b) {
    auto fx0 = static_cast<float>(t.bounds.x0), fy0 = static_cast<float>(t.bounds.y0);
    auto fx1 = static_cast<float>(t.bounds.x1), fy1 = static_cast<float>(t.bounds.y1);
    if (b.right <= fx0 || b.bottom <= fy0 || fx1 <= b.left || fy1 <= b.top) return ShapeClip::Nothing;
    // Comparisons with a NaN edge are false, so a shape that has one cannot end as Unmasked.
    if (t.inner.left <= b.left && t.inner.top <= b.top && t.inner.right >= b.right && t.inner.bottom >= b.bottom)
        return ShapeClip::Unmasked;
    return ShapeClip::Masked;
}

}  // namespace tessaline::canvas::clip
