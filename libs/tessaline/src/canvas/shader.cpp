/*
 * Makes gradient and image shaders from checked values, returning nullopt for input the rasteriser
 * could not use. Gradients need at least one stop and finite geometry; stop positions pass
 * unchecked and are clamped later, in add_stops.
 */
#include "tessaline/canvas/shader.hpp"

#include <cmath>

namespace tessaline {

namespace {
bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }
}  // namespace

std::optional<Shader> make_linear_gradient(Point start, Point end, std::vector<GradientStop> stops) {
    if (stops.empty() || !finite(start) || !finite(end)) return std::nullopt;
    return Shader{LinearGradient{start, end, std::move(stops)}};
}

std::optional<Shader> make_radial_gradient(Point start, float start_radius, Point end, float end_radius,
                                           std::vector<GradientStop> stops) {
    // Zero radii are allowed. NaN would slip past the < 0 tests, so isfinite has to catch it.
    if (stops.empty() || !finite(start) || !finite(end) || !std::isfinite(start_radius) ||
        !std::isfinite(end_radius) || start_radius < 0 || end_radius < 0)
        return std::nullopt;
    return Shader{RadialGradient{start, start_radius, end, end_radius, std::move(stops)}};
}

// A negative scale is accepted and mirrors the image. The image must be present because
// make_pattern dereferences it.
std::optional<Shader> make_image_pattern(SharedPixmap image, ScaleTranslate t, float opacity) {
    // A zero or non-finite scale has no inverse: the rasteriser could not place it.
    if (!image || !std::isfinite(t.sx) || !std::isfinite(t.sy) || !std::isfinite(t.tx) || !std::isfinite(t.ty) ||
        t.sx == 0 || t.sy == 0 || !std::isfinite(opacity))
        return std::nullopt;
    return Shader{ImagePattern{std::move(image), t, opacity}};
}

}  // namespace tessaline
