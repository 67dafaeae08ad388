#pragma once
// The panel's colours of one appearance: every view of a frame draws from
// the same set. The accent comes from an accent pair, the light colour in
// the low 32 bits and the dark one in the high 32 bits (the toolkit's
// colour values, red in the lowest byte).

#include <cstdint>
#include <optional>

#include "tessaline/color.hpp"

namespace veltrana::clipboard_app::view {

struct Palette {
    tessaline::Color code_keyword, code_string, code_comment, code_number;
    tessaline::Color text, text_secondary, accent, on_accent;
    tessaline::Color fill_subtle, fill_strong, control, text_strong;
    tessaline::Color surface, menu, border, hover, pressed, fill_row;
    tessaline::Color icon, icon_strong, contrast, button, shadow, background;
};

// With `backdrop` the background lets a translucent backdrop show through.
Palette palette(bool dark, std::uint64_t accent_pair, bool backdrop);

// The pair for a desktop that names no accent: #0067C0 on light, #4CC2FF
// on dark.
std::uint64_t default_accent_pair();

// The pair for the desktop's accent colour: on a light panel a darker shade
// of it, on a dark panel a lighter one, as the desktop's own accent shades
// go, each made darker or lighter still until the labels drawn on it
// (white on light, black on dark) stand out at 4.5 : 1 at least. Hue and
// saturation are the desktop's; the shades are opaque.
std::uint64_t accent_pair(tessaline::Color desktop_accent);

// The desktop's pair, or the default one when the desktop names no accent.
std::uint64_t accent_pair_or_default(std::optional<tessaline::Color> desktop_accent);

// The contrast of two opaque colours as the web's accessibility guidelines
// measure it, 1 to 21.
double contrast(tessaline::Color a, tessaline::Color b);

}  // namespace veltrana::clipboard_app::view
