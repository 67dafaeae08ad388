#pragma once
// A premultiplied RGBA raster, 8 bits a channel, rows top to bottom, as the
// rasteriser draws into it. Pixels are stored as 32-bit words in the
// rasteriser's own order (alpha in the top byte, then red, green, blue); the
// accessors speak premultiplied pixels in `Color`'s bit layout (red in bits
// 0-7 … alpha in 24-31), so no caller depends on the storage order.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "tessaline/error.hpp"

namespace tessaline {

class Pixmap {
public:
    // A transparent pixmap; none when a side is 0 or beyond max_bitmap_side.
    static std::optional<Pixmap> create(std::uint32_t width, std::uint32_t height);
    // The same, with InvalidBitmapSize for a size that cannot be made.
    static Result<Pixmap> make(std::uint32_t width, std::uint32_t height);

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }

    // Premultiplied pixel in Color's bit layout. Coordinates must be inside.
    std::uint32_t pixel(std::uint32_t x, std::uint32_t y) const {
        return from_native(words_[std::size_t{y} * width_ + x]);
    }
    void set_pixel(std::uint32_t x, std::uint32_t y, std::uint32_t premultiplied) {
        words_[std::size_t{y} * width_ + x] = to_native(premultiplied);
    }
    void fill(std::uint32_t premultiplied);

    // The raw words, in the rasteriser's order (see above): for code that
    // works per channel and for the rasteriser itself.
    std::span<std::uint32_t> words() { return words_; }
    std::span<const std::uint32_t> words() const { return words_; }

    // Bytes R, G, B, A per pixel, premultiplied, rows top to bottom.
    std::vector<std::uint8_t> to_rgba_bytes() const;

    // Between Color's layout and the storage order: red and blue swap places.
    static constexpr std::uint32_t to_native(std::uint32_t p) {
        return (p & 0xFF00FF00u) | (p & 0xFFu) << 16 | (p >> 16 & 0xFFu);
    }
    static constexpr std::uint32_t from_native(std::uint32_t w) { return to_native(w); }

    bool operator==(const Pixmap&) const = default;

private:
    Pixmap(std::uint32_t width, std::uint32_t height)
        : width_(width), height_(height), words_(std::size_t{width} * height, 0u) {}

    std::uint32_t width_;
    std::uint32_t height_;
    std::vector<std::uint32_t> words_;
};

// Bitmaps are shared by reference: a cached rendering stays valid for its
// holders after it leaves a cache.
using SharedPixmap = std::shared_ptr<const Pixmap>;

}  // namespace tessaline
