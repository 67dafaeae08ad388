#pragma once
// The pixels of the edge glow: four strips along the edges of a monitor,
// brightest at the screen edge, with three waves of light running clockwise
// around the whole monitor.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace veltrana::clipboard_app::system::neon {

struct Colour {
    float red = 0, green = 0, blue = 0;  // 0 to 255
    friend bool operator==(const Colour&, const Colour&) = default;
};

inline constexpr Colour base_colour{64, 140, 255};
inline constexpr Colour fast_colour{40, 220, 235};
inline constexpr Colour fastest_colour{175, 95, 255};
inline constexpr Colour success_colour{55, 225, 120};
inline constexpr Colour failure_colour{255, 70, 70};

// The colour a transfer rate (bytes per second) shows.
Colour rate_colour(std::uint64_t rate);

enum class Edge : std::uint8_t { Top = 0, Right = 1, Bottom = 2, Left = 3 };

struct Strip {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t monitor_width = 0;
    std::int32_t monitor_height = 0;
    Edge edge = Edge::Top;
    // The strip's place relative to the monitor's top-left corner.
    std::int32_t x = 0;
    std::int32_t y = 0;

    std::int32_t thickness() const { return width < height ? width : height; }
    friend bool operator==(const Strip&, const Strip&) = default;
};

inline constexpr std::int32_t min_thickness = 20;
inline constexpr std::int32_t max_thickness = 64;

// The shorter side over 40, clamped to min..max.
std::int32_t thickness(std::int32_t monitor_width, std::int32_t monitor_height, std::int32_t min = min_thickness,
                       std::int32_t max = max_thickness);
// Top, bottom, left, right.
std::array<Strip, 4> strips(std::int32_t monitor_width, std::int32_t monitor_height, std::int32_t min = min_thickness,
                            std::int32_t max = max_thickness);

// Fills the strip's rows (4 bytes a pixel: premultiplied blue, green, red,
// alpha; red and blue exchanged with `swap`); bytes beyond the span are
// left alone.
void paint(const Strip& strip, std::span<std::uint8_t> pixels, bool swap, Colour colour, float time,
           float intensity);

}  // namespace veltrana::clipboard_app::system::neon
