/*
 * Builds paths as two lists, verbs and points, where a move or line owns one point, a cubic three
 * and a close none. Builder's calls append to these lists, and finish checks the points, computes
 * the bounds and hands the lists to a Path. The rectangle, rounded rectangle and circle helpers go
 * through the same Builder, so a non-finite point yields no path. They trace their outlines in the
 * same direction, so under a non-zero winding fill overlapping ones add up instead of cancelling.
 */
#include "tessaline/canvas/path.hpp"

#include <algorithm>
#include <cmath>

namespace tessaline {

void Path::Builder::move_to(float x, float y) {
    verbs_.push_back(Verb::Move);
    points_.push_back({x, y});
}

void Path::Builder::line_to(float x, float y) {
    // A contour has to open with a move, so a first line gets one at its own end point.
    if (verbs_.empty()) move_to(x, y);
    verbs_.push_back(Verb::Line);
    points_.push_back({x, y});
}

void Path::Builder::cubic_to(float x1, float y1, float x2, float y2, float x, float y) {
    if (verbs_.empty()) move_to(x1, y1);
    verbs_.push_back(Verb::Cubic);
    points_.push_back({x1, y1});
    points_.push_back({x2, y2});
    points_.push_back({x, y});
}

void Path::Builder::quad_to(float x1, float y1, float x, float y) {
    Point from{0, 0};
    if (!verbs_.empty()) {
        from = points_.back();
        if (verbs_.back() == Verb::Close) {
            // The contour's start: the point of its move.
            std::size_t at = points_.size();
            // Walks back over the verbs, with at counting the points up to and including those of
            // verb v. For move, line, line, close it falls from 3 to 1, and the move's point is
            // points_[0].
            for (std::size_t v = verbs_.size(); v-- > 0;) {
                const Verb verb = verbs_[v];
                if (verb == Verb::Move) {
                    from = points_[at - 1];
                    break;
                }
                at -= verb == Verb::Cubic ? 3 : verb == Verb::Close ? 0 : 1;
            }
        }
    }
    constexpr float k = 2.0f / 3.0f;
    // Raises the quadratic to an equal cubic. From (0, 0) with control (3, 3) and end (6, 0), the
    // two controls become (2, 2) and (4, 2).
    cubic_to(from.x + k * (x1 - from.x), from.y + k * (y1 - from.y), x + k * (x1 - x), y + k * (y1 - y), x, y);
}

void Path::Builder::append(const Path& path) {
    verbs_.insert(verbs_.end(), path.verbs_.begin(), path.verbs_.end());
    points_.insert(points_.end(), path.points_.begin(), path.points_.end());
}

void Path::Builder::close() {
    if (!verbs_.empty() && verbs_.back() != Verb::Close) verbs_.push_back(Verb::Close);
}

// Needs an expiring builder because the lists are moved out of it. Bounds take in cubic control
// points, so they can be larger than the curve but not smaller.
std::optional<Path> Path::Builder::finish() && {
    if (points_.size() < 2) return std::nullopt;
    Edges b{points_[0].x, points_[0].y, points_[0].x, points_[0].y};
    for (const Point& p : points_) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
        b.left = std::min(b.left, p.x);
        b.top = std::min(b.top, p.y);
        b.right = std::max(b.right, p.x);
        b.bottom = std::max(b.bottom, p.y);
    }
    Path path;
    path.verbs_ = std::move(verbs_);
    path.points_ = std::move(points_);
    path.bounds_ = b;
    return path;
}

// Goes through finish so that the bounds come out right under a negative scale, and a point that
// overflows to infinity gives nullopt.
std::optional<Path> Path::transformed(const ScaleTranslate& map) const {
    Builder b;
    b.verbs_ = verbs_;
    b.points_.reserve(points_.size());
    for (const Point& p : points_) b.points_.push_back({p.x * map.sx + map.tx, p.y * map.sy + map.ty});
    return std::move(b).finish();
}

std::optional<Path> Path::rect(float x, float y, float width, float height) {
    if (!Rect{x, y, width, height}.is_drawable()) return std::nullopt;
    Builder b;
    b.move_to(x, y);
    b.line_to(x + width, y);
    b.line_to(x + width, y + height);
    b.line_to(x, y + height);
    b.close();
    return std::move(b).finish();
}

std::optional<Path> rounded_rect_path(float x, float y, float w, float h, float radius) {
    // fmin keeps the other operand when one is NaN; a NaN radius ends as 0.
    float r = std::fmin(std::fmin(radius, w / 2), h / 2);
    // A 40 by 20 box with radius 15 gets r = 10. A negative radius, width or height ends as 0 and
    // leaves the decision to Path::rect.
    r = std::fmax(r, 0.0f);
    if (r == 0) return Path::rect(x, y, w, h);
    const float k = 0.5522848f * r;
    Path::Builder b;
    b.move_to(x + r, y);
    b.line_to(x + w - r, y);
    b.cubic_to(x + w - r + k, y, x + w, y + r - k, x + w, y + r);
    b.line_to(x + w, y + h - r);
    b.cubic_to(x + w, y + h - r + k, x + w - r + k, y + h, x + w - r, y + h);
    b.line_to(x + r, y + h);
    b.cubic_to(x + r - k, y + h, x, y + h - r + k, x, y + h - r);
    b.line_to(x, y + r);
    b.cubic_to(x, y + r - k, x + r - k, y, x + r, y);
    b.close();
    return std::move(b).finish();
}

std::optional<Path> circle_path(float cx, float cy, float r) {
    if (!(r > 0) || !std::isfinite(r) || !std::isfinite(cx) || !std::isfinite(cy)) return std::nullopt;
    const float k = 0.5522848f * r;
    Path::Builder b;
    b.move_to(cx + r, cy);
    b.cubic_to(cx + r, cy + k, cx + k, cy + r, cx, cy + r);
    b.cubic_to(cx - k, cy + r, cx - r, cy + k, cx - r, cy);
    b.cubic_to(cx - r, cy - k, cx - k, cy - r, cx, cy - r);
    b.cubic_to(cx + k, cy - r, cx + r, cy - k, cx + r, cy);
    b.close();
    return std::move(b).finish();
}

}  // namespace tessaline
