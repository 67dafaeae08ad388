#pragma once
// Outlines handed to the rasteriser: moves, lines, cubic curves and closes in
// canvas pixels. A path exists only when every point is finite, so drawing
// code never meets a NaN: geometry that cannot be built is simply absent.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tessaline/geometry.hpp"

namespace tessaline {

class Path {
public:
    enum class Verb : std::uint8_t { Move, Line, Cubic, Close };

    class Builder {
    public:
        void move_to(float x, float y);
        void line_to(float x, float y);
        void cubic_to(float x1, float y1, float x2, float y2, float x, float y);
        // Raised to the cubic of the same curve (exact), from the current
        // point: the last point, or the contour's start after a close.
        void quad_to(float x1, float y1, float x, float y);
        void close();
        // Every contour of `path`, as it is.
        void append(const Path& path);
        // None when a point is not finite or the outline has fewer than two points.
        std::optional<Path> finish() &&;

    private:
        friend class Path;
        std::vector<Verb> verbs_;
        std::vector<Point> points_;
    };

    // The plain rectangle; none for a non-finite value or a negative side.
    static std::optional<Path> rect(float x, float y, float width, float height);

    std::span<const Verb> verbs() const { return verbs_; }
    std::span<const Point> points() const { return points_; }
    // Bounds of every point, control points included.
    Edges bounds() const { return bounds_; }
    // Every point mapped by `map`; none when a mapped point is not finite.
    std::optional<Path> transformed(const ScaleTranslate& map) const;

    bool operator==(const Path&) const = default;

private:
    Path() = default;
    std::vector<Verb> verbs_;
    std::vector<Point> points_;
    Edges bounds_;
};

// The closed outline of a rectangle with four equal circular corners: the
// radius is limited to half of each side and raised to 0; 0 gives the plain
// rectangle. None when the geometry cannot be drawn.
std::optional<Path> rounded_rect_path(float x, float y, float width, float height, float radius);

// A full circle, clockwise on screen (as rectangles run), so that circles
// and rectangles joined into one path fill as their union. None unless the
// radius is above 0 and every value finite.
std::optional<Path> circle_path(float cx, float cy, float radius);

}  // namespace tessaline
