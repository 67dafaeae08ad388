#pragma once
// Fills other than one colour: gradients and image patterns, as the box
// drawing hands them to `Canvas::fill_path_with_shader`. A shader is built
// only from finite geometry and at least one stop; `make_*` say none
// otherwise, and nothing is drawn.

#include <optional>
#include <variant>
#include <vector>

#include "tessaline/color.hpp"
#include "tessaline/geometry.hpp"
#include "tessaline/pixmap.hpp"

namespace tessaline {

struct GradientStop {
    Color color;
    float position = 0;
    bool operator==(const GradientStop&) const = default;
};

// Pad spread; stops' positions clamped to 0-1, a non-finite one taken as 0.
struct LinearGradient {
    Point start;
    Point end;
    std::vector<GradientStop> stops;
};

// Two-point conical, from the circle (start, start_radius) to (end, end_radius).
struct RadialGradient {
    Point start;
    float start_radius = 0;
    Point end;
    float end_radius = 0;
    std::vector<GradientStop> stops;
};

// The whole bitmap placed by `transform` (bitmap pixels to canvas pixels),
// bilinear sampling, pad spread.
struct ImagePattern {
    SharedPixmap image;
    ScaleTranslate transform;
    float opacity = 1;
};

// One colour, for fills that must pass through a caller's mask.
struct SolidShader {
    Color color;
};

using Shader = std::variant<LinearGradient, RadialGradient, ImagePattern, SolidShader>;

std::optional<Shader> make_linear_gradient(Point start, Point end, std::vector<GradientStop> stops);
std::optional<Shader> make_radial_gradient(Point start, float start_radius, Point end, float end_radius,
                                           std::vector<GradientStop> stops);
std::optional<Shader> make_image_pattern(SharedPixmap image, ScaleTranslate transform, float opacity = 1);

}  // namespace tessaline
