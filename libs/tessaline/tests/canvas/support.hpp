#pragma once
// What the canvas tests share: canvases of one colour and pixel reads.

#include <cstdint>

#include "tessaline/canvas/canvas.hpp"
#include "tessaline/color.hpp"
#include "tessaline/pixmap.hpp"

namespace tessaline::testing {

inline Canvas canvas_of(std::uint32_t w, std::uint32_t h, std::uint32_t premultiplied = 0) {
    auto p = Pixmap::create(w, h);
    p->fill(premultiplied);
    return Canvas(std::move(*p));
}

inline constexpr std::uint32_t opaque_white = 0xFFFFFFFFu;
inline constexpr std::uint32_t opaque_red = 0xFF0000FFu;

}  // namespace tessaline::testing
