#pragma once
// The outlines of input-code roots shown on the key-hint keys. Most roots
// are not characters of their own, so each comes as a path in a square of
// 1000 x 1000 units (y downwards), optionally with the part of that square
// to show when the root is cut out of a whole character.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tessaline/canvas/path.hpp"

namespace veltrana::render::keyboard::root {

struct RootBox {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    bool operator==(const RootBox&) const = default;
};

// Shared between the keys that carry it and every scene that draws it;
// never changed after creation.
struct RootGlyph {
    // The outline text exactly as given, surrounding white space included.
    std::string source;
    tessaline::Path path;
    std::optional<RootBox> box;
};

// The outline text is absolute SVG path commands M, L, Q, C and Z with
// numbers separated by white space. None for anything else: a refused root
// is skipped by its caller, so nothing is reported.
std::shared_ptr<const RootGlyph> parse_root_glyph(std::string_view text,
                                                  const std::optional<std::array<float, 4>>& box);

}  // namespace veltrana::render::keyboard::root
