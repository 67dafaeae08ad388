#pragma once
// Comparing painted pictures with checked-in ones. Fonts differ between
// machines and versions in their hinting and anti-aliasing, so pictures are
// compared as block averages within a per-channel tolerance: glyph-edge
// noise averages out, while a box, a line or an icon that moved, vanished
// or changed colour does not.

#include <optional>

#include "tessaline/pixmap.hpp"

namespace tessaline::image {

// The largest difference of one channel's average over `block` x `block`
// pixels (a partial block at the edges averages what it has); none when
// the sizes differ.
std::optional<int> worst_block_difference(const Pixmap& a, const Pixmap& b, std::uint32_t block = 4);

}  // namespace tessaline::image
