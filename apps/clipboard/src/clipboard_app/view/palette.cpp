/*
 * Supplies the panel's colours and fits the desktop's accent to them. An accent goes through HSL,
 * where its lightness is moved until text on it has enough contrast, and comes back as two shades
 * packed in one 64-bit value. That value has the light panel's shade in the low half and the dark
 * panel's in the high half; accent_pair and default_accent_pair write this layout and palette
 * reads it, so the three must change together.
 */
#include "clipboard_app/view/palette.hpp"

#include <algorithm>
#include <cmath>


namespace veltrana::clipboard_app::view {

namespace {

constexpr tessaline::Color c(std::uint32_t rgb, std::uint8_t alpha = 0xFF) {
    return tessaline::Color::rgba(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF, alpha);
}

// Hue in degrees, saturation and lightness 0 to 1.
struct Hsl {
    double h = 0, s = 0, l = 0;
};

// Alpha is not read. #0078D4 gives a hue of about 206, saturation 1 and lightness about 0.416.
Hsl to_hsl(tessaline::Color c) {
    const double r = c.red() / 255.0, g = c.green() / 255.0, b = c.blue() / 255.0;
    const double high = std::max({r, g, b}), low = std::min({r, g, b});
    Hsl out;
    out.l = (high + low) / 2;
    const double d = high - low;
    // Greys, black and white have no hue; leaving here also avoids dividing by zero below.
    if (d <= 0) return out;
    out.s = d / (1 - std::abs(2 * out.l - 1));
    // Adding 6 before the remainder keeps reds that lean to blue positive: -0.5 becomes 5.5, a hue
    // of 330.
    if (high == r) out.h = 60 * std::fmod((g - b) / d + 6, 6);
    else if (high == g) out.h = 60 * ((b - r) / d + 2);
    else out.h = 60 * ((r - g) / d + 4);
    return out;
}

tessaline::Color from_hsl(Hsl c) {
    const double l = std::clamp(c.l, 0.0, 1.0);
    const double chroma = (1 - std::abs(2 * l - 1)) * std::clamp(c.s, 0.0, 1.0);
    const double x = chroma * (1 - std::abs(std::fmod(c.h / 60, 2) - 1));
    const double m = l - chroma / 2;
    double r = 0, g = 0, b = 0;
    // One case per 60 degrees of hue: 206 / 60 is 3.43, so case 3, with blue strongest and green
    // second.
    switch (static_cast<int>(c.h / 60) % 6) {
    case 0: r = chroma, g = x; break;
    case 1: r = x, g = chroma; break;
    case 2: g = chroma, b = x; break;
    case 3: g = x, b = chroma; break;
    case 4: r = x, b = chroma; break;
    default: r = chroma, b = x; break;
    }
    const auto byte = [m](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v + m, 0.0, 1.0) * 255)); };
    return tessaline::Color::rgba(byte(r), byte(g), byte(b));
}

double luminance(tessaline::Color c) {
    const auto linear = [](std::uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

constexpr double label_contrast = 4.5;
// The desktop's accent shades: the light panel's one step darker, the dark
// panel's at least this light (Windows' blue #0078D4 gives #006CBF and
// #4DB2FF, near its own #0067C0 and #4CC2FF).
constexpr double light_shade = 0.9;
constexpr double dark_lightness = 0.65;
constexpr double step = 0.05;

}  // namespace

// The order of the arguments does not matter. The result runs from 1 for equal colours to 21 for
// black on white, 1.05 / 0.05.
double contrast(tessaline::Color a, tessaline::Color b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::uint64_t accent_pair(tessaline::Color desktop_accent) {
    const Hsl base = to_hsl(desktop_accent);
    const tessaline::Color white = tessaline::Color::rgba(255, 255, 255), black = tessaline::Color::rgba(0, 0, 0);
    Hsl light = base;
    light.l *= light_shade;
    tessaline::Color on_light = from_hsl(light);
    // At most 20 steps each way: lightness 0 and 1 always pass.
    for (int i = 0; i < 20 && contrast(on_light, white) < label_contrast; ++i) {
        light.l = std::max(0.0, light.l - step);
        on_light = from_hsl(light);
    }
    Hsl dark = base;
    dark.l = std::max(dark.l, dark_lightness);
    tessaline::Color on_dark = from_hsl(dark);
    // Lightness alone is not enough for blues: #0000FF at 0.65 reaches only about 3.8 against
    // black, and one step to 0.70 gives about 4.9.
    for (int i = 0; i < 20 && contrast(on_dark, black) < label_contrast; ++i) {
        dark.l = std::min(1.0, dark.l + step);
        on_dark = from_hsl(dark);
    }
    return std::uint64_t{on_light.value} | std::uint64_t{on_dark.value} << 32;
}

std::uint64_t accent_pair_or_default(std::optional<tessaline::Color> desktop_accent) {
    return desktop_accent ? accent_pair(*desktop_accent) : default_accent_pair();
}

Palette palette(bool dark, std::uint64_t accent_pair, bool backdrop) {
    // The cast keeps the low 32 bits, so the light shade needs no mask.
    const tessaline::Color accent(static_cast<std::uint32_t>(dark ? accent_pair >> 32 : accent_pair));
    // With a backdrop only the last entry turns translucent, 200 of 255.
    const std::uint8_t back = backdrop ? 0xC8 : 0xFF;
    if (dark) {
        // Entries are matched to Palette's members by position and are all colours, so a swapped
        // pair would still compile. Keep both lists in the same order.
        return {c(0xC58AF9), c(0x8FCB9B), c(0x9A9A9A), c(0xE8A870),
                c(0xFFFFFF), c(0xFFFFFF, 0xC8), accent, c(0x000000),
                c(0xFFFFFF, 0x0F), c(0xFFFFFF, 0x15), c(0x3A3A3A), c(0xFFFFFF),
                c(0x2B2B2B), c(0x2C2C2C), c(0xFFFFFF, 0x15), c(0xFFFFFF, 0x0F), c(0xFFFFFF, 0x0A), c(0xFFFFFF, 0x0F),
                c(0xFFFFFF), c(0xFFFFFF), c(0x000000), c(0xFFFFFF, 0x0F), c(0x000000, 0x5A), c(0x202020, back)};
    }
    return {c(0x773AB5), c(0x0F7B0F), c(0x6E6E6E), c(0xA85412),
            c(0x000000, 0xE4), c(0x000000, 0x9B), accent, c(0xFFFFFF),
            c(0x000000, 0x0A), c(0x000000, 0x10), c(0xFFFFFF), c(0x000000, 0xE4),
            c(0xFBFBFB), c(0xF9F9F9), c(0x000000, 0x14), c(0x000000, 0x0A), c(0x000000, 0x06), c(0x000000, 0x0A),
            c(0x000000, 0xE4), c(0x000000, 0xE4), c(0xFFFFFF), c(0xFDFDFD), c(0x000000, 0x24), c(0xF3F3F3, back)};
}

std::uint64_t default_accent_pair() {
    // The blue pair Windows ships as its own accent: the panel keeps one
    // look on every desktop that names no accent, not the toolkit's greens.
    const std::uint64_t light = c(0x0067C0).value;
    const std::uint64_t dark = c(0x4CC2FF).value;
    // Both halves are 64 bits wide already; shifting a 32-bit value by 32 would be undefined.
    // These shades skip the contrast steps of accent_pair.
    return light | dark << 32;
}

}  // namespace veltrana::clipboard_app::view
