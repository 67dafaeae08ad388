#pragma once
// Pictures enter the history as two PNG files: the whole picture and a
// thumbnail of at most 640 pixels on its longest side. Both ways in refuse a
// picture beyond the limits before a pixel buffer is made for it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veltrana::clipboard_app::picture {

inline constexpr std::uint64_t max_pixels = 40'000'000;
inline constexpr std::size_t max_png_bytes = 33'554'432;
inline constexpr std::uint32_t thumbnail_side = 640;
// A received or copied image file is read only up to this size.
inline constexpr std::size_t max_encoded_bytes = 64u << 20;

struct Picture {
    std::string png;
    std::string thumbnail;
};

// Straight-alpha RGBA, 4 bytes a pixel, rows from the top; a short pixel
// string leaves the rest transparent. None beyond the limits or for a zero
// side.
std::optional<Picture> encode(std::uint32_t width, std::uint32_t height, std::string_view rgba);

// The bytes of an image file (PNG). A PNG keeps its own bytes as the whole
// picture; only the thumbnail is made anew.
std::optional<Picture> from_encoded(std::string_view bytes);

// One straight-alpha colour channel premultiplied by alpha, to the nearest
// integer in integer arithmetic.
constexpr std::uint8_t premultiply(std::uint32_t c, std::uint32_t a) {
    const std::uint32_t t = c * a;
    return static_cast<std::uint8_t>((t + 128 + ((t + 128) >> 8)) >> 8);
}

}  // namespace veltrana::clipboard_app::picture
