#pragma once
// Painting one node's content into its rectangle: boxes through the box
// drawing, texts through the text system, icons through their own drawing.

#include "tessaline/canvas/canvas.hpp"
#include "tessaline/geometry.hpp"
#include "tessaline/scene/content.hpp"
#include "tessaline/text/fonts.hpp"

namespace tessaline::scene::draw {

// Dispatches by kind. A wrapping text gets the rectangle's width (plus half
// a pixel, so a line measured to fit exactly is not broken again by
// rounding); a text that may be ellipsized is first shortened to the width.
void draw_content(Canvas& canvas, Fonts& fonts, const Content& content, Rect rect);

// A box grown by `outset` on every side (a shadow's spread); other kinds
// drawn as they are.
void draw_content_outset(Canvas& canvas, Fonts& fonts, const Content& content, Rect rect, float outset);

}  // namespace tessaline::scene::draw
