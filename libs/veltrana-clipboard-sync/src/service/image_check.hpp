#pragma once
// A look at a received picture's header before anything decodes it, so that
// a peer cannot make this device unpack a picture of unbounded size.

#include <cstdint>
#include <optional>
#include <string_view>

namespace veltrana::clipboard_sync::image_check {

// Pictures above this many pixels are refused.
inline constexpr std::uint64_t max_pixels = 40'000'000;

struct Size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Width and height from a PNG, JPEG, GIF, BMP or WebP header; none for
// other or truncated data.
std::optional<Size> dimensions(std::string_view bytes);
// Whether the header could be read and the picture stays within max_pixels.
bool acceptable(std::string_view bytes);

}  // namespace veltrana::clipboard_sync::image_check
