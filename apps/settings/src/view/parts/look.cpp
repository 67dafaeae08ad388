/*
 * Assembles the theme and scale that the settings view draws with, choosing metrics and palette by
 * the same dark flag so that they match.
 */
#include "view/parts/look.hpp"

namespace veltrana::settings::view {

using tessaline::Color;

// The colors are positional: their order must follow the members of Palette, here and in dark().
Palette Palette::light() {
    return {Color::rgba(0xe8, 0xf2, 0xe1), Color::rgba(0xff, 0xff, 0xff), Color::rgba(0xff, 0xff, 0xff),
            Color::rgba(0xf7, 0xfa, 0xf7), Color::rgba(0xed, 0xf3, 0xeb), Color::rgba(0xf4, 0xf8, 0xf3)};
}

Palette Palette::dark() {
    return {Color::rgba(0x22, 0x30, 0x22), Color::rgba(0x1c, 0x22, 0x1d), Color::rgba(0xff, 0xff, 0xff, 0x12),
            Color::rgba(0x15, 0x1a, 0x16), Color::rgba(0x1b, 0x22, 0x1c), Color::rgba(0xff, 0xff, 0xff, 0x0a)};
}

Look Look::make(bool dark, float scale) {
    Look look;
    look.m = dark ? tessaline::widgets::UiMetrics::dark(scale) : tessaline::widgets::UiMetrics{};
    // The default metrics of the light branch are built without a scale, so it is set here for
    // both themes.
    look.m.scale = scale;
    look.palette = dark ? Palette::dark() : Palette::light();
    look.s = scale;
    return look;
}

}  // namespace veltrana::settings::view
