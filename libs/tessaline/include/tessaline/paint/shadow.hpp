#pragma once
// Box shadows as coverage masks. The mask builder paints the node's shape
// (through the caller's painter) into a scratch canvas the size of the
// shadow's reach, blurs it, and hands back the coverage placed on the canvas;
// the scene painter fills it with the shadow's colour. Drop and inset
// shadows both come from here.
//
// Every size here comes from theme numbers. The region is clipped to the
// canvas before anything is allocated and each side is capped, so a blur or
// spread of 1e6, or NaN, costs no more than a canvas-sized mask.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tessaline/canvas/canvas.hpp"
#include "tessaline/color.hpp"
#include "tessaline/error.hpp"
#include "tessaline/geometry.hpp"
#include "veltrana-base/function_ref.hpp"

namespace tessaline {

struct Shadow {
    float offset_x = 0;
    float offset_y = 0;
    float blur = 0;
    float spread = 0;
    Color color;
    bool inset = false;
    bool operator==(const Shadow&) const = default;
};

namespace shadow {

struct ShadowMask {
    // width x height bytes, rows top to bottom, no padding.
    std::vector<std::uint8_t> coverage;
    // Canvas position of the top-left byte.
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Paints the node's shape, opaque, into the canvas: the rectangle in the
// canvas's coordinates, grown by `spread` on every side (negative shrinks).
using ShapePainter = veltrana::base::FunctionRef<Result<void>(Canvas&, Rect, float spread)>;

// The mask of `shadow` for the node at `rect` on a canvas of the given size;
// none when it lies wholly outside the canvas; InvalidBitmapSize or the
// painter's error otherwise.
Result<std::optional<ShadowMask>> shadow_mask(std::int32_t canvas_width, std::int32_t canvas_height, Rect rect,
                                              const Shadow& shadow, ShapePainter paint_shape);

// Three passes of a horizontal then vertical box filter of radius
// max(round(blur / 2), 1), in place; edges fade as values outside count as 0.
void box_blur(std::span<std::uint8_t> bytes, std::int32_t width, std::int32_t height, float blur);

// One pass of the box filter of radius r over a line, in place: each value
// becomes (sum of the 2r + 1 values around it + r) div (2r + 1).
void box_filter(std::span<std::uint8_t> line, std::uint64_t r);

}  // namespace shadow
}  // namespace tessaline
