#pragma once
// Painting one box into its rectangle: a fill (solid, linear or radial
// gradient, bitmap or SVG, stretched or nine-sliced) and a border inside
// the rectangle, all four corners rounded with one radius.
//
// The box's description is plain data here, so that the scene's node
// content can hold a BoxContent as it is and theme code can build one
// without the scene.

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "tessaline/canvas/canvas.hpp"
#include "tessaline/canvas/mask.hpp"
#include "tessaline/canvas/shader.hpp"
#include "tessaline/color.hpp"
#include "tessaline/geometry.hpp"
#include "tessaline/image/svg.hpp"
#include "tessaline/pixmap.hpp"

namespace tessaline {

struct Fill {
    struct None {};
    struct Solid {
        Color color;
    };
    // Degrees: 0 points up, 90 right.
    struct Linear {
        float angle = 0;
        std::vector<GradientStop> stops;
    };
    // Centre as fractions of the box's width and height.
    struct Radial {
        float centre_x = 0.5f;
        float centre_y = 0.5f;
        std::vector<GradientStop> stops;
    };
    // Insets in the bitmap's pixels.
    struct Image {
        SharedPixmap bitmap;
        bool nine_slice = false;
        float scale = 1;
        Insets insets;
    };
    // Insets in SVG units.
    struct Svg {
        std::shared_ptr<const SvgImage> image;
        bool nine_slice = false;
        float scale = 1;
        Insets insets;
    };

    std::variant<None, Solid, Linear, Radial, Image, Svg> value;
};

struct Border {
    float width = 0;
    Color color;
};

struct BoxContent {
    Fill fill;
    // One radius for all four corners; 0 means square.
    float radius = 0;
    std::optional<Border> border;
};

namespace scene::draw {

// The fill, then the border. A rectangle that is not finite or has a
// negative side draws nothing.
void draw_box(Canvas& canvas, Rect rect, const BoxContent& box);

// The box grown by `outset` on every side (shrunk when negative), its
// radius grown with it when it has one: a shadow's spread.
void draw_box_outset(Canvas& canvas, Rect rect, const BoxContent& box, float outset);

// A copy whose solid or absent fill is the given colour (a running
// transition's colour); gradient, bitmap and SVG fills and the border stay.
BoxContent recolor(const BoxContent& box, Color color);

// Where a linear fill's gradient runs, from start to end: through the
// box's centre at the angle, long enough to reach both far corners.
struct GradientLine {
    Point start;
    Point end;
};
GradientLine linear_gradient_line(Rect rect, float angle_degrees);
// A radial fill's radius: the farthest corner from its centre.
float radial_gradient_radius(Rect rect, float centre_x, float centre_y);

// A canvas-sized mask covering the rounded rectangle; none unless radius > 0.
std::optional<Mask> rounded_rect_mask(std::uint32_t width, std::uint32_t height, Rect rect, float radius);

// Column and row edges of a nine-slice: in the bitmap and on the canvas.
struct NineSliceGrid {
    float source_columns[4];
    float source_rows[4];
    float target_columns[4];
    float target_rows[4];
};
NineSliceGrid nine_slice_grid(Rect rect, std::uint32_t bitmap_width, std::uint32_t bitmap_height, Insets insets,
                              float scale);

// The bitmap as a 3 x 3 grid: corners keep their size (divided by scale,
// shrunk together when both insets do not fit), edges and middle stretch.
void draw_nine_slice(Canvas& canvas, Rect rect, const SharedPixmap& bitmap, Insets insets, float scale,
                     const Mask* mask);

// The rectangle filled with the bitmap placed by `transform`, bilinear.
void fill_rect_with_image(Canvas& canvas, Rect rect, const SharedPixmap& bitmap, ScaleTranslate transform,
                          const Mask* mask);

}  // namespace scene::draw
}  // namespace tessaline
