/*
 * Computes the docked panel's rectangle and the point its slide-in starts from. Both functions
 * take their sizes from depths(), so they agree on how deep the panel is. Differences are formed
 * in 64 bits and clamped back, which keeps extreme coordinates from overflowing.
 */
#include "veltrana-clipboard/panel.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrana::clipboard::panel {

namespace {

// Truncated toward zero and saturated; NaN gives 0.
std::int32_t scaled(float base, float scale) {
    // Double holds both 32-bit limits exactly, and the tests come before the cast because
    // converting an out-of-range value or NaN is undefined. 360 at scale 1.5 gives 540.
    double v = static_cast<double>(base) * static_cast<double>(scale);
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(v);
}

struct Depths {
    std::int32_t w;  // the area's width and height
    std::int32_t h;
    std::int32_t across;  // width of a side panel
    std::int32_t down;    // height of a top or bottom panel
};

std::int32_t clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

Depths depths(const Area& a, float scale) {
    std::int32_t w = clamp32(std::int64_t{a.right} - a.left);
    std::int32_t h = clamp32(std::int64_t{a.bottom} - a.top);
    // An inverted area gives a negative width or height, which passes through here and is raised
    // to 1 by at_least_one.
    return {w, h, std::min(scaled(420.0f, scale), w), std::min(scaled(360.0f, scale), h)};
}

std::int32_t at_least_one(std::int32_t v) { return v < 2 ? 1 : v; }

}  // namespace

// For an area of 0, 0, 1920, 1040 at scale 1.5, Bottom gives x 0, y 500, width 1920, height 540;
// Right gives x 1290 and width 630.
Rect panel_rect(PanelEdge edge, const Area& a, float scale) {
    Depths d = depths(a, scale);
    Rect r;
    switch (edge) {
        case PanelEdge::Top:
            r = {a.left, a.top, d.w, d.down};
            break;
        case PanelEdge::Bottom:
            r = {a.left, clamp32(std::int64_t{a.bottom} - d.down), d.w, d.down};
            break;
        case PanelEdge::Left:
            r = {a.left, a.top, d.across, d.h};
            break;
        case PanelEdge::Right:
            r = {clamp32(std::int64_t{a.right} - d.across), a.top, d.across, d.h};
            break;
    }
    r.width = at_least_one(r.width);
    r.height = at_least_one(r.height);
    return r;
}

Point slide_in_start(PanelEdge edge, const Area& a, float scale) {
    Depths d = depths(a, scale);
    // The same minimum as in panel_rect, so that the start lies a full panel depth outside the top
    // or left edge.
    std::int32_t down = at_least_one(d.down);
    std::int32_t across = at_least_one(d.across);
    switch (edge) {
        case PanelEdge::Top:
            return {a.left, clamp32(std::int64_t{a.top} - down)};
        case PanelEdge::Bottom:
            // The point is the panel's top-left corner, so at the bottom and right the edge itself
            // is already outside.
            return {a.left, a.bottom};
        case PanelEdge::Left:
            return {clamp32(std::int64_t{a.left} - across), a.top};
        case PanelEdge::Right:
            break;
    }
    return {a.right, a.top};
}

}  // namespace veltrana::clipboard::panel
