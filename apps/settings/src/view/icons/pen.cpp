#include "view/icons/pen.hpp"

namespace veltrana::settings::view::icons {

std::optional<tessaline::Path> IconPen::curve(float start_x, float start_y, std::span<const CurveSegment> segments,
                                              bool close) const {
    if (segments.empty()) return std::nullopt;
    tessaline::Path::Builder b;
    b.move_to(map_x(start_x), map_y(start_y));
    for (const CurveSegment& s : segments) {
        b.cubic_to(map_x(s[0]), map_y(s[1]), map_x(s[2]), map_y(s[3]), map_x(s[4]), map_y(s[5]));
    }
    if (close) b.close();
    return std::move(b).finish();
}

void IconPen::rounded_rect(float x, float y, float width, float height, float radius, bool fill) {
    const float l = map_x(x), t = map_y(y);
    const float r = l + width * unit_, bottom = t + height * unit_;
    const float k = radius * unit_;
    tessaline::Path::Builder b;
    b.move_to(l + k, t);
    b.line_to(r - k, t);
    b.quad_to(r, t, r, t + k);
    b.line_to(r, bottom - k);
    b.quad_to(r, bottom, r - k, bottom);
    b.line_to(l + k, bottom);
    b.quad_to(l, bottom, l, bottom - k);
    b.line_to(l, t + k);
    b.quad_to(l, t, l + k, t);
    b.close();
    if (auto path = std::move(b).finish()) (fill ? fills : strokes).push_back(std::move(*path));
}

void IconPen::polyline(std::span<const GridPoint> points) {
    if (points.size() < 2) return;
    tessaline::Path::Builder b;
    b.move_to(map_x(points[0].x), map_y(points[0].y));
    for (const GridPoint& p : points.subspan(1)) b.line_to(map_x(p.x), map_y(p.y));
    if (auto path = std::move(b).finish()) strokes.push_back(std::move(*path));
}

void IconPen::circle(float cx, float cy, float radius, bool fill) {
    // The control distance of a quarter circle drawn as one cubic.
    const float c = radius * 0.5522847f;
    const CurveSegment quarters[] = {
        {cx + c, cy - radius, cx + radius, cy - c, cx + radius, cy},
        {cx + radius, cy + c, cx + c, cy + radius, cx, cy + radius},
        {cx - c, cy + radius, cx - radius, cy + c, cx - radius, cy},
        {cx - radius, cy - c, cx - c, cy - radius, cx, cy - radius},
    };
    if (auto path = curve(cx, cy - radius, quarters, true)) (fill ? fills : strokes).push_back(std::move(*path));
}

}  // namespace veltrana::settings::view::icons
