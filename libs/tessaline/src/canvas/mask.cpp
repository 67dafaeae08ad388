/*
 * Allocates zeroed coverage masks, one byte per pixel, refusing a side of zero or above
 * max_bitmap_side.
 */
#include "tessaline/canvas/mask.hpp"

#include "tessaline/geometry.hpp"

namespace tessaline {

std::optional<Mask> Mask::create(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0 || width > max_bitmap_side || height > max_bitmap_side) return std::nullopt;
    Mask m;
    m.width = width;
    m.height = height;
    // Rows are padded to a multiple of 4, as Cairo's A8 surfaces need: width 5 gives stride 8.
    m.stride = (width + 3) & ~3u;
    m.bytes.assign(std::size_t{m.stride} * height, 0);
    return m;
}

}  // namespace tessaline
