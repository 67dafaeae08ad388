#pragma once
// Painting a laid-out scene onto a canvas: depth first, each node's outer
// shadows, content and inset shadows, its clip around its children, layers
// for partial opacity, and cached subtree images for nodes an animation
// moves, turns or scales. In range mode (partial redraw's static layers) the
// walk draws only the paint positions in a range and lists the animated
// nodes instead of drawing them.
//
// Painting rounds only where it makes pixmaps: origins down, far edges up,
// every conversion saturating. A pixmap that cannot be made ends the walk
// with InvalidBitmapSize.

#include <cstdint>
#include <optional>
#include <vector>

#include "tessaline/canvas/canvas.hpp"
#include "tessaline/error.hpp"
#include "tessaline/geometry.hpp"
#include "tessaline/pixmap.hpp"
#include "tessaline/scene/scene.hpp"
#include "tessaline/stage/timing.hpp"
#include "tessaline/text/fonts.hpp"

namespace tessaline {

// A painted subtree or stage frame.
struct RenderedImage {
    Pixmap pixmap;
    // When the next frame is due; none when nothing moves.
    std::optional<Duration> delay;
    // Where the root's origin lies in the pixmap.
    std::uint32_t origin_x = 0, origin_y = 0;
    std::uint32_t content_width = 0, content_height = 0;
    float scale = 1;
    // The pixmap's rectangles that differ from the previous frame's
    // picture; empty: the whole picture is new; one empty rectangle: the
    // picture is the previous one unchanged.
    std::vector<IntRect> damage;
};

namespace scene::paint {

// Shadows come from theme numbers, and their reach sizes the stage's bitmap
// and every layer: offsets, blur and spread are taken within this many
// pixels (a non-finite one as 0) wherever a shadow is measured or drawn. A
// text outline reaches at most as far.
inline constexpr float max_shadow_extent = 256;
Shadow bounded_shadow(const Shadow& shadow);

// The origin of a cached image on the canvas.
struct ImageOrigin {
    std::int32_t x = 0, y = 0;
};

Result<void> paint_node(Scene& scene, NodeId id, Canvas& canvas, Fonts& fonts, float offset_x, float offset_y);
Result<void> paint_with_opacity(Scene& scene, NodeId id, Canvas& canvas, Fonts& fonts, float offset_x,
                                float offset_y);
Result<void> paint_subtree(Scene& scene, NodeId id, Canvas& canvas, Fonts& fonts, float offset_x, float offset_y);

// The node's layer image in the scene's image cache, made when missing.
Result<ImageOrigin> cached_subtree_image(Scene& scene, NodeId id, Fonts& fonts, float offset_x, float offset_y,
                                         std::uint32_t canvas_width, std::uint32_t canvas_height);

// The map from the layer image's pixels to the canvas under `v`: about the
// node's centre, scaled, rotated, then moved by (dx, dy) and minus the shift.
Affine layer_transform(const Scene& scene, NodeId id, float offset_x, float offset_y, ImageOrigin origin,
                       const NodeTransform& v, float shift_x, float shift_y);

// Draws the node's layer image through `v`, moved by minus the shift. The
// image is cached under the size of the canvas the frame is painted on:
// the canvas's own unless a piece of a larger frame is painted (then the
// frame's size, so that every piece shares one image).
Result<void> paint_transformed(Scene& scene, Canvas& canvas, NodeId id, Fonts& fonts, float offset_x, float offset_y,
                               const NodeTransform& v, float shift_x, float shift_y, std::uint32_t frame_width = 0,
                               std::uint32_t frame_height = 0);

// The whole pixels the layer image covers under `v`, one pixel of margin
// on every side; none while the image is not cached.
std::optional<IntRect> transformed_bounds(const Scene& scene, NodeId id, float offset_x, float offset_y,
                                          std::uint32_t canvas_width, std::uint32_t canvas_height,
                                          const NodeTransform& v);

// The node's silhouette for its shadows: its content grown by `outset`, or,
// for a plain container, what its children draw.
Result<void> paint_shadow_shape(Scene& scene, NodeId id, Canvas& canvas, Fonts& fonts, Rect rect, float outset);

}  // namespace scene::paint

namespace scene::split {

// Paints only the paint positions in [first, last) and returns the
// animated nodes met, in paint order, instead of drawing them.
Result<std::vector<SplitEntry>> paint_recording(Scene& scene, Canvas& canvas, NodeId id, Fonts& fonts,
                                                float offset_x, float offset_y, std::uint64_t first,
                                                std::uint64_t last);

}  // namespace scene::split
}  // namespace tessaline
