#pragma once
// Glyph images from FreeType, kept by face, glyph, size, weight and the
// quarter-pixel offset they were rendered at.

#include "text/engine.hpp"

#include "tessaline/pixmap.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace tessaline::text::detail {

struct GlyphImage {
    enum class Kind : std::uint8_t { Coverage, Color, Subpixel };
    Kind kind = Kind::Coverage;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Coverage: one byte a pixel.
    std::vector<std::uint8_t> data;
    // Color: the premultiplied pixels, blended onto the canvas as they are.
    std::optional<Pixmap> pixels;
};

class GlyphCache {
public:
    // Null when the glyph has no image (a space) or cannot be rendered.
    const GlyphImage* image(Engine& engine, FaceId face, std::uint32_t glyph, float size, std::uint16_t weight,
                            int subpixel_bin);

    void clear() { images_.clear(); }

private:
    using Key = std::tuple<const OpenFace*, std::uint32_t, std::uint32_t, std::uint16_t, int>;
    std::map<Key, std::optional<GlyphImage>> images_;
};

}  // namespace tessaline::text::detail
