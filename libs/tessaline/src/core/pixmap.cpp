/*
 * Creates pixmaps of limited size, fills them and exports their bytes. Words are stored in the
 * form to_native gives, so fill converts its colour once on the way in and to_rgba_bytes undoes
 * that with from_native.
 */
#include "tessaline/pixmap.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "tessaline/geometry.hpp"

namespace tessaline {

std::optional<Pixmap> Pixmap::create(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0 || width > max_bitmap_side || height > max_bitmap_side) return std::nullopt;
    return Pixmap(width, height);
}

// Applies the same check as create, but a refusal carries the rejected size in an error.
Result<Pixmap> Pixmap::make(std::uint32_t width, std::uint32_t height) {
    auto p = create(width, height);
    if (!p) return veltrana::base::err(Error::invalid_bitmap_size(width, height));
    return std::move(*p);
}

void Pixmap::fill(std::uint32_t premultiplied) { std::fill(words_.begin(), words_.end(), to_native(premultiplied)); }

std::vector<std::uint8_t> Pixmap::to_rgba_bytes() const {
    // Sized once and written word by word, so the loop has no growth checks
    // and vectorises: every frame of every window goes through here.
    std::vector<std::uint8_t> out(words_.size() * 4);
    std::uint8_t* o = out.data();
    for (std::uint32_t w : words_) {
        const std::uint32_t p = from_native(w);
        // Both branches write the lowest byte first: 0x80402010 comes out as 10 20 40 80, which is
        // red to alpha in the layout of Color::premultiplied. The channels stay multiplied by
        // alpha.
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(o, &p, 4);
        } else {
            o[0] = static_cast<std::uint8_t>(p);
            o[1] = static_cast<std::uint8_t>(p >> 8);
            o[2] = static_cast<std::uint8_t>(p >> 16);
            o[3] = static_cast<std::uint8_t>(p >> 24);
        }
        o += 4;
    }
    return out;
}

}  // namespace tessaline
