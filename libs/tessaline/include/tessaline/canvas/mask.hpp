#pragma once
// An 8-bit coverage mask (0 nothing, 255 full), rows top to bottom. Rows are
// padded to a multiple of 4 bytes, the rasteriser's own row alignment, so a
// mask is handed to it without a copy.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tessaline {

struct Mask {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t stride = 0;
    std::vector<std::uint8_t> bytes;

    // All zeros; none when a side is 0 or beyond max_bitmap_side.
    static std::optional<Mask> create(std::uint32_t width, std::uint32_t height);

    std::uint8_t at(std::uint32_t x, std::uint32_t y) const { return bytes[std::size_t{y} * stride + x]; }
    std::uint8_t& at(std::uint32_t x, std::uint32_t y) { return bytes[std::size_t{y} * stride + x]; }
};

}  // namespace tessaline
