#include "icon.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "png.hpp"

namespace veltrana::tsf::win {
namespace {

void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

struct Rgb {
    std::uint8_t r, g, b;
};

// A rounded tile with a lighter cross over its middle, the shape of the 岚
// mark at icon sizes: straight RGBA rows from the top.
std::vector<std::uint8_t> pixels(int size, Rgb tile, Rgb mark) {
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(size * size * 4));
    const double radius = size / 5.0;
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            const double x = column + 0.5;
            const double y = row + 0.5;
            const double cx = std::clamp(x, radius, size - radius);
            const double cy = std::clamp(y, radius, size - radius);
            const double outside = std::hypot(x - cx, y - cy) - radius;
            const double coverage = std::clamp(0.5 - outside, 0.0, 1.0);
            const bool on_mark = (y > size * 0.42 && y < size * 0.58 && x > size * 0.22 && x < size * 0.78) ||
                                 (x > size * 0.42 && x < size * 0.58 && y > size * 0.22 && y < size * 0.78);
            const Rgb colour = on_mark ? mark : tile;
            out.push_back(colour.r);
            out.push_back(colour.g);
            out.push_back(colour.b);
            out.push_back(static_cast<std::uint8_t>(std::lround(coverage * 255)));
        }
    }
    return out;
}

// The small sizes as icon bitmaps: the header, BGRA rows from the bottom,
// then the (empty) AND mask.
std::vector<std::uint8_t> bitmap_image(int size, const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> out;
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(size));
    put32(out, static_cast<std::uint32_t>(size * 2));  // colour and mask
    put16(out, 1);
    put16(out, 32);
    for (int i = 0; i < 6; ++i) put32(out, 0);
    for (int row = size - 1; row >= 0; --row) {
        const std::uint8_t* line = rgba.data() + static_cast<std::size_t>(row * size * 4);
        for (int column = 0; column < size; ++column) {
            const std::uint8_t* p = line + column * 4;
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
        }
    }
    const int mask_row = ((size + 31) / 32) * 4;
    out.insert(out.end(), static_cast<std::size_t>(mask_row * size), 0);
    return out;
}

}  // namespace

std::vector<std::uint8_t> icon_file(bool light_taskbar) {
    const Rgb tile = light_taskbar ? Rgb{0x1F, 0x5F, 0x5B} : Rgb{0x7F, 0xD1, 0xC7};
    const Rgb mark = light_taskbar ? Rgb{0xFF, 0xFF, 0xFF} : Rgb{0x10, 0x2A, 0x28};
    // Up to 48 pixels as bitmaps, the larger ones as PNG, as the shell
    // reads them.
    constexpr std::array<int, 8> sizes = {16, 20, 24, 32, 48, 64, 128, 256};
    constexpr int largest_bitmap = 48;
    std::vector<std::vector<std::uint8_t>> images;
    for (int size : sizes) {
        const auto rgba = pixels(size, tile, mark);
        images.push_back(size <= largest_bitmap ? bitmap_image(size, rgba) : png_file(size, size, rgba));
    }

    std::vector<std::uint8_t> out;
    put16(out, 0);
    put16(out, 1);
    put16(out, sizes.size());
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        // 256 is written as 0 in the directory's one byte.
        out.push_back(static_cast<std::uint8_t>(sizes[i] & 0xFF));
        out.push_back(static_cast<std::uint8_t>(sizes[i] & 0xFF));
        out.push_back(0);
        out.push_back(0);
        put16(out, 1);
        put16(out, 32);
        put32(out, static_cast<std::uint32_t>(images[i].size()));
        put32(out, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const auto& bytes : images) out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

}  // namespace veltrana::tsf::win
