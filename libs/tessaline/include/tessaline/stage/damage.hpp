#pragma once
// What changed between two frames, told from the scenes alone: every
// drawing a scene makes becomes a record (a fingerprint of what is drawn,
// where, under which clips and opacities, and the pixels it can touch).
// Records found in one frame and not in the other mark their pixels as
// damaged; the stage repaints only those, so one keystroke in a text field
// repaints the field and not the page.

#include <cstdint>
#include <optional>
#include <vector>

#include "tessaline/geometry.hpp"
#include "tessaline/scene/scene.hpp"

namespace tessaline::stage::damage {

struct PaintRecord {
    std::uint64_t fingerprint = 0;
    // Bitmap pixels the drawing may touch, clipped to the bitmap.
    IntRect bounds;
};

// The records of the scene painted with the root's origin at (origin_x,
// origin_y) on a bitmap of the given size, in paint order; texts are
// measured (from the fonts' cache) for the room they really take, which may
// exceed their box. None when the
// scene holds something the records cannot describe (a node moved by a
// transition or an animation): such a frame is painted whole.
std::optional<std::vector<PaintRecord>> paint_records(const Scene& scene, NodeId root, float origin_x, float origin_y,
                                                      std::uint32_t bitmap_width, std::uint32_t bitmap_height,
                                                      Fonts& fonts);

// The damaged rectangles between two frames' records: few and disjoint
// enough to repaint one by one, empty when nothing changed. None when
// drawings that stayed changed their order (a repaint of the damage alone
// could not reproduce the new stacking).
std::optional<std::vector<IntRect>> damaged_rects(const std::vector<PaintRecord>& before,
                                                  const std::vector<PaintRecord>& after);

// The pixels of a set of rectangles.
std::uint64_t area_of(const std::vector<IntRect>& rects);

}  // namespace tessaline::stage::damage
