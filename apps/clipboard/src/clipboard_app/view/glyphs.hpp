#pragma once
// The card buttons' glyphs, drawn as lines on a 16-unit grid in the
// text colour: a clipboard for paste, two overlapping sheets for copy.

#include <string_view>

#include "tessaline/scene/content.hpp"

namespace veltrana::clipboard_app::view {

class PasteGlyph final : public tessaline::Icon {
public:
    std::string_view name() const override { return "paste"; }
    void paint(tessaline::Canvas& canvas, float x, float y, float size, tessaline::Color color) const override;
};

class CopyGlyph final : public tessaline::Icon {
public:
    std::string_view name() const override { return "copy"; }
    void paint(tessaline::Canvas& canvas, float x, float y, float size, tessaline::Color color) const override;
};

}  // namespace veltrana::clipboard_app::view
