#pragma once
// One entry of the canvas's clip stack. Each entry carries everything about
// the clips beneath it (their outlines, the intersection of their pixel
// rectangles, an area they surely cover), so drawing consults the top entry
// alone.

#include <cstdint>
#include <optional>
#include <vector>

#include "tessaline/canvas/mask.hpp"
#include "tessaline/canvas/path.hpp"
#include "tessaline/geometry.hpp"

namespace tessaline::canvas::clip {

enum class MaskState : std::uint8_t { NotBuilt, Built, Unavailable };

struct ClipEntry {
    // The outline of every clip on the stack, bottom up to this one.
    std::vector<Path> paths;
    // Intersection of the pixel-rounded rectangles; not clamped to the canvas.
    IntRect bounds;
    // Covered completely by every clip on the stack; may be empty.
    Edges inner;
    std::uint32_t canvas_width = 0;
    std::uint32_t canvas_height = 0;
    // Built on first use, kept until the entry is popped.
    MaskState mask_state = MaskState::NotBuilt;
    std::optional<Mask> mask;
    // Set when any clip on the stack is rounded or off whole pixels.
    bool needs_mask = false;
};

// How a shape whose (widened) bounds are `b` is drawn under the top entry.
enum class ShapeClip : std::uint8_t { Nothing, Unmasked, Masked };
ShapeClip choose_shape_clip(const ClipEntry& top, Edges b);

// The entry push_clip makes for (x, y, width, height, radius) over `below`.
ClipEntry make_entry(const ClipEntry* below, float x, float y, float width, float height, float radius,
                     std::uint32_t canvas_width, std::uint32_t canvas_height);

}  // namespace tessaline::canvas::clip
