/*
 * Paints one styled rectangle: draw_box picks the painter for the fill and then strokes the border
 * over it. Gradients get round corners by filling a rounded outline, while bitmaps and SVG images
 * are drawn into plain rectangles cut by a canvas-sized mask. draw_box_outset and recolor change
 * copies, so the caller's box stays as it was. No state is kept between calls, and a path, shader
 * or raster that cannot be made leaves its part undrawn.
 */
#include "tessaline/paint/box.hpp"

#include <algorithm>
#include <cmath>

#include "canvas/raster.hpp"

namespace tessaline::scene::draw {

namespace {

std::optional<Mask> fill_mask(const Canvas& canvas, Rect rect, float radius) {
    return rounded_rect_mask(canvas.width(), canvas.height(), rect, radius);
}

void fill_with_shader(Canvas& canvas, Rect rect, float radius, std::optional<Shader> shader) {
    // The outline itself carries the round corners, so no mask is passed.
    auto outline = rounded_rect_path(rect.x, rect.y, rect.width, rect.height, radius);
    if (!outline || !shader) return;
    canvas.fill_path_with_shader(*outline, *shader, nullptr);
}

void draw_linear(Canvas& canvas, Rect rect, float radius, const Fill::Linear& fill) {
    const GradientLine line = linear_gradient_line(rect, fill.angle);
    fill_with_shader(canvas, rect, radius, make_linear_gradient(line.start, line.end, fill.stops));
}

void draw_radial(Canvas& canvas, Rect rect, float radius, const Fill::Radial& fill) {
    // The centre is given as fractions of the rectangle, so 0.5 and 0.5 mean its middle. Both
    // circles share this centre, the inner one with radius 0.
    const Point c{rect.x + fill.centre_x * rect.width, rect.y + fill.centre_y * rect.height};
    const float r = radial_gradient_radius(rect, fill.centre_x, fill.centre_y);
    fill_with_shader(canvas, rect, radius, make_radial_gradient(c, 0, c, r, fill.stops));
}

void draw_stretched(Canvas& canvas, Rect rect, const SharedPixmap& bitmap, const Mask* mask) {
    // Maps bitmap pixels to canvas positions: a 50 by 20 bitmap in a 100 by 60 rectangle is scaled
    // by 2 and 3, then moved to the rectangle's corner.
    fill_rect_with_image(canvas, rect, bitmap,
                         {rect.width / float(bitmap->width()), rect.height / float(bitmap->height()), rect.x, rect.y},
                         mask);
}

void draw_image(Canvas& canvas, Rect rect, float radius, const Fill::Image& fill) {
    if (!fill.bitmap) return;
    auto mask = fill_mask(canvas, rect, radius);
    // With a radius of 0 there is no mask, and the null pointer draws the image with square
    // corners.
    const Mask* m = mask ? &*mask : nullptr;
    if (fill.nine_slice)
        draw_nine_slice(canvas, rect, fill.bitmap, fill.insets, fill.scale, m);
    else
        draw_stretched(canvas, rect, fill.bitmap, m);
}

void draw_svg(Canvas& canvas, Rect rect, float radius, const Fill::Svg& fill) {
    if (!fill.image) return;
    auto mask = fill_mask(canvas, rect, radius);
    const Mask* m = mask ? &*mask : nullptr;
    const Size size = fill.image->size();
    if (fill.nine_slice) {
        // The raster's own size caps a huge scale: past the bitmap cap there
        // is no raster, and nothing is drawn.
        auto raster = fill.image->rasterize(round_u32(double(size.width) * fill.scale),
                                            round_u32(double(size.height) * fill.scale));
        if (!raster) return;
        // Taken from the raster's real width, since rounding makes it differ from the scale: 33
        // wide at 1.1 asks for 36, so k is about 1.091. The insets must be in raster pixels to cut
        // at the right places.
        const float k = float(raster->width()) / size.width;
        Insets insets{fill.insets.top * k, fill.insets.right * k, fill.insets.bottom * k, fill.insets.left * k};
        // The scale is already in the raster and its insets, so 1 is passed to keep it from being
        // applied again.
        draw_nine_slice(canvas, rect, raster, insets, 1, m);
        return;
    }
    // Rasterized at the target's rounded size, so the stretch below only makes up the fraction
    // lost to rounding.
    auto raster = fill.image->rasterize(round_u32(rect.width), round_u32(rect.height));
    if (raster) draw_stretched(canvas, rect, raster, m);
}

}  // namespace

// Angle 0 runs upwards and 90 to the right, as y grows downwards. The half length f puts the ends
// level with the outermost corners: for 100 by 50 at 45 degrees f is about 53, and the line from
// (12.5, 62.5) to (87.5, -12.5) leaves the rectangle.
GradientLine linear_gradient_line(Rect rect, float angle_degrees) {
    const float a = angle_degrees * 0.017453292f;
    const float sin_a = std::sin(a), cos_a = std::cos(a);
    const Point c{rect.x + rect.width / 2, rect.y + rect.height / 2};
    const float f = (rect.width * std::fabs(sin_a) + rect.height * std::fabs(cos_a)) / 2;
    return {{c.x - f * sin_a, c.y + f * cos_a}, {c.x + f * sin_a, c.y - f * cos_a}};
}

// The distance to the farthest corner, so the gradient spans the whole rectangle: for 80 by 60 it
// is 50 from the middle and 100 from the top left corner.
float radial_gradient_radius(Rect rect, float centre_x, float centre_y) {
    const Point c{rect.x + centre_x * rect.width, rect.y + centre_y * rect.height};
    float r = 0;
    for (Point corner : {Point{rect.x, rect.y}, Point{rect.right(), rect.y}, Point{rect.x, rect.bottom()},
                         Point{rect.right(), rect.bottom()}})
        r = std::fmax(r, std::hypot(corner.x - c.x, corner.y - c.y));
    return r;
}

void draw_box(Canvas& canvas, Rect rect, const BoxContent& box) {
    // Geometry from a broken theme value or layout is refused whole.
    if (!rect.is_drawable()) return;
    const float r = box.radius;
    std::visit(
        [&](const auto& fill) {
            using T = std::decay_t<decltype(fill)>;
            if constexpr (std::is_same_v<T, Fill::Solid>) {
                if (r > 0)
                    canvas.fill_rounded_rect(rect.x, rect.y, rect.width, rect.height, r, fill.color);
                else
                    canvas.fill_rect(rect.x, rect.y, rect.width, rect.height, fill.color);
            } else if constexpr (std::is_same_v<T, Fill::Linear>) {
                draw_linear(canvas, rect, r, fill);
            } else if constexpr (std::is_same_v<T, Fill::Radial>) {
                draw_radial(canvas, rect, r, fill);
            } else if constexpr (std::is_same_v<T, Fill::Image>) {
                draw_image(canvas, rect, r, fill);
            } else if constexpr (std::is_same_v<T, Fill::Svg>) {
                draw_svg(canvas, rect, r, fill);
            }
        },
        box.fill.value);

    // Centred on an outline half its width inside, so the border lies
    // within the rectangle.
    if (box.border && box.border->width > 0) {
        const float bw = box.border->width;
        auto outline = rounded_rect_path(rect.x + bw / 2, rect.y + bw / 2, rect.width - bw, rect.height - bw,
                                         std::fmax(r - bw / 2, 0.0f));
        if (outline) canvas.stroke_path(*outline, bw, box.border->color);
    }
}

void draw_box_outset(Canvas& canvas, Rect rect, const BoxContent& box, float a) {
    Rect grown{rect.x - a, rect.y - a, std::fmax(rect.width + 2 * a, 0.0f), std::fmax(rect.height + 2 * a, 0.0f)};
    BoxContent copy = box;
    // Rounded corners grow with the box, 8 becoming 12 for an outset of 4, while square ones stay
    // square. A negative outset shrinks the box, with radius and sides stopping at 0.
    copy.radius = box.radius > 0 ? std::fmax(a + box.radius, 0.0f) : 0.0f;
    draw_box(canvas, grown, copy);
}

BoxContent recolor(const BoxContent& box, Color color) {
    BoxContent copy = box;
    // An empty fill becomes solid too, whereas gradients, images and the border keep their own
    // colours.
    if (std::holds_alternative<Fill::Solid>(box.fill.value) || std::holds_alternative<Fill::None>(box.fill.value))
        copy.fill.value = Fill::Solid{color};
    return copy;
}

std::optional<Mask> rounded_rect_mask(std::uint32_t width, std::uint32_t height, Rect rect, float radius) {
    // Written as "not above" so that a NaN radius also counts as no rounding.
    if (!(radius > 0)) return std::nullopt;
    auto outline = rounded_rect_path(rect.x, rect.y, rect.width, rect.height, radius);
    if (!outline) return std::nullopt;
    auto mask = Mask::create(width, height);
    if (!mask) return std::nullopt;
    canvas::raster::fill_into_mask(*mask, *outline);
    return mask;
}

void fill_rect_with_image(Canvas& canvas, Rect rect, const SharedPixmap& bitmap, ScaleTranslate transform,
                          const Mask* mask) {
    auto outline = Path::rect(rect.x, rect.y, rect.width, rect.height);
    if (!outline) return;
    auto pattern = make_image_pattern(bitmap, transform);
    if (!pattern) return;
    canvas.fill_path_with_shader(*outline, *pattern, mask);
}

}  // namespace tessaline::scene::draw
