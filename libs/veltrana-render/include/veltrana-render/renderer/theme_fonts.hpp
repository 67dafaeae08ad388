#pragma once
// The fonts a theme asks for, made known to a text context: the theme's own
// font files, then the installed files of the families it names that the
// context cannot resolve yet. Every window that draws a theme does this once
// per theme change.

#include "tessaline/text/fonts.hpp"
#include "veltrana-render/renderer/renderer.hpp"

namespace veltrana::render::renderer {

void load_theme_fonts(tessaline::Fonts& fonts, const Renderer& theme);

}  // namespace veltrana::render::renderer
