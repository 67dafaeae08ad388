#pragma once
// The drawing aid of the window's line icons: each icon is designed on a
// 16 x 16 grid and drawn at any size. The pen maps grid points to the
// target and collects the icon's paths, one list to stroke and one to fill.

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "tessaline/canvas/path.hpp"

namespace veltrana::settings::view::icons {

// One cubic segment on the grid: the two control points, then the end point.
using CurveSegment = std::array<float, 6>;
struct GridPoint {
    float x = 0, y = 0;
};

class IconPen {
public:
    // An icon of `size` with its grid point 0 at (origin_x, origin_y).
    IconPen(float origin_x, float origin_y, float size) : origin_x_(origin_x), origin_y_(origin_y), unit_(size / 16) {}

    // Stroked with the icon's colour at 1.5 grid units.
    std::vector<tessaline::Path> strokes;
    std::vector<tessaline::Path> fills;

    float unit() const { return unit_; }
    float map_x(float x) const { return x * unit_ + origin_x_; }
    float map_y(float y) const { return y * unit_ + origin_y_; }

    // From the start point through the segments, closed back to the start
    // when `close`; none when no drawable path results (no segment at all,
    // a coordinate that is not finite). The caller files the path.
    std::optional<tessaline::Path> curve(float start_x, float start_y, std::span<const CurveSegment> segments,
                                         bool close) const;
    // Edges shortened by the radius at both ends and joined by quadratic
    // corners whose control point is the rectangle's corner.
    void rounded_rect(float x, float y, float width, float height, float radius, bool fill);
    // An open path through the points; fewer than two points add nothing.
    void polyline(std::span<const GridPoint> points);
    // A full circle of four cubic quarters.
    void circle(float cx, float cy, float radius, bool fill);

private:
    float origin_x_, origin_y_, unit_;
};

}  // namespace veltrana::settings::view::icons
