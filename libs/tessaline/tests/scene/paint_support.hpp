/*
 * Builds and lays out small scenes for tests that paint, and reads pixels back. Style and content
 * helpers feed add, which returns the id a parent needs, so children are added before their
 * parent; lay_out then runs from the root of the finished tree. Both throw when the scene reports
 * an error, which stops a test before it works with a bad id.
 */
#pragma once
// What the painting and stage tests share: one text system over the
// installed fonts, boxes placed at absolute positions, and pixel reads.

#include <cstdint>
#include <stdexcept>

#include "tessaline/scene/paint.hpp"
#include "tessaline/scene/scene.hpp"

namespace tessaline::testing {

// Loading the CJK faces takes a moment: one text system for the program.
inline Fonts& shared_fonts() {
    // Runs at the first call; if loading throws, the next call tries again. The object is never
    // deleted, so references to it stay valid until the program ends.
    static Fonts* fonts = [] {
        auto library = FontLibrary::load("zh-CN");
        if (!library) throw std::runtime_error(library.error().describe());
        return new Fonts(std::move(*library));
    }();
    return *fonts;
}

inline layout::Style placed(float x, float y, float w, float h) {
    layout::Style s;
    s.position = layout::Position::Absolute;
    // Right and bottom keep their defaults, so the size below decides the extent.
    s.inset.left = layout::Dimension::length(x);
    s.inset.top = layout::Dimension::length(y);
    s.size = {layout::Dimension::length(w), layout::Dimension::length(h)};
    return s;
}

inline layout::Style sized(float w, float h) {
    layout::Style s;
    s.size = {layout::Dimension::length(w), layout::Dimension::length(h)};
    return s;
}

inline Content solid(Color c, float radius = 0) {
    BoxContent box;
    box.fill.value.emplace<Fill::Solid>(Fill::Solid{c});
    box.radius = radius;
    return Content::box(std::move(box));
}

inline NodeId add(Scene& scene, layout::Style style, Content content, const std::vector<NodeId>& children = {}) {
    auto id = scene.add_node(std::move(style), std::move(content), children);
    if (!id) throw std::runtime_error(id.error().describe());
    return *id;
}

inline void lay_out(Scene& scene, NodeId root) {
    auto done = scene.compute_layout(root, shared_fonts());
    if (!done) throw std::runtime_error(done.error().describe());
}

inline Canvas blank(std::uint32_t w, std::uint32_t h) { return Canvas(*Pixmap::create(w, h)); }

inline std::uint8_t alpha_at(const Pixmap& p, std::uint32_t x, std::uint32_t y) {
    // Alpha is the top byte of a pixel: opaque red is 0xFF0000FF and gives 255.
    return static_cast<std::uint8_t>(p.pixel(x, y) >> 24);
}

inline constexpr Color red = Color::rgba(255, 0, 0);
inline constexpr Color blue = Color::rgba(0, 0, 255);
inline constexpr Color green = Color::rgba(0, 255, 0);

}  // namespace tessaline::testing
