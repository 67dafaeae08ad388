/*
 * Both glyphs scale one set of 16-unit coordinates by size / 16 and offset them by x and y, so
 * they keep their proportions at any size. Each shape is painted only if its path could be built.
 */
#include "clipboard_app/view/glyphs.hpp"

#include "tessaline/canvas/canvas.hpp"
#include "tessaline/canvas/path.hpp"

namespace veltrana::clipboard_app::view {

namespace {
// In grid units, so the line thickens with the glyph: at size 32 it is 2.5.
constexpr float stroke_units = 1.25f;
}  // namespace

void PasteGlyph::paint(tessaline::Canvas& canvas, float x, float y, float size, tessaline::Color color) const {
    const float u = size / 16;
    const float w = stroke_units * u;
    // The board, and the clip over its top edge.
    if (auto board = tessaline::rounded_rect_path(x + 3 * u, y + 3 * u, 10 * u, 11.5f * u, 1.5f * u))
        canvas.stroke_path(*board, w, color);
    // Filled, from 1.5 to 4.5 units down, so it straddles the board's top edge at 3.
    if (auto clip = tessaline::rounded_rect_path(x + 5.5f * u, y + 1.5f * u, 5 * u, 3 * u, 1 * u))
        canvas.fill_path(*clip, color);
    // Two lines of text on the sheet.
    tessaline::Path::Builder lines;
    // Two separate strokes in one path; the second is shorter, 3.5 units against 5.
    lines.move_to(x + 5.5f * u, y + 8 * u);
    lines.line_to(x + 10.5f * u, y + 8 * u);
    lines.move_to(x + 5.5f * u, y + 11 * u);
    lines.line_to(x + 9 * u, y + 11 * u);
    if (auto p = std::move(lines).finish()) canvas.stroke_path(*p, w, color);
}

void CopyGlyph::paint(tessaline::Canvas& canvas, float x, float y, float size, tessaline::Color color) const {
    const float u = size / 16;
    const float w = stroke_units * u;
    // The front sheet whole, the one behind only where it shows.
    if (auto front = tessaline::rounded_rect_path(x + 5.5f * u, y + 5.5f * u, 8.5f * u, 8.5f * u, 1.5f * u))
        canvas.stroke_path(*front, w, color);
    // An open path: up the left side, round the corner, along the top. It leaves out the right and
    // bottom sides, which the front sheet would cover.
    tessaline::Path::Builder back;
    back.move_to(x + 2.5f * u, y + 10.5f * u);
    back.line_to(x + 2.5f * u, y + 3.5f * u);
    back.quad_to(x + 2.5f * u, y + 2.5f * u, x + 3.5f * u, y + 2.5f * u);
    back.line_to(x + 10.5f * u, y + 2.5f * u);
    if (auto p = std::move(back).finish()) canvas.stroke_path_round(*p, w, color);
}

}  // namespace veltrana::clipboard_app::view
