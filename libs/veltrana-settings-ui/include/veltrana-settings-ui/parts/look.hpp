#pragma once
// What every settings part draws with: the toolkit's metrics for the frame
// (sizes in units, the palette's colours, the scale) and the few palette
// entries the toolkit's record does not carry.

#include <cstddef>

#include "tessaline/color.hpp"
#include "tessaline/widgets/metrics.hpp"

namespace veltrana::settings_ui {

// The number of entries in each of the window's two colour sets.
inline constexpr std::size_t colour_entries = 24;

// Entry `entry` (below colour_entries) of the light or dark colour set.
tessaline::Color colour_entry(bool dark, std::size_t entry);

struct Palette {
    tessaline::Color tint;         // a light green wash
    tessaline::Color surface;      // plain white in light
    tessaline::Color button_fill;  // secondary buttons
    tessaline::Color page;         // behind the page's cards
    tessaline::Color sidebar;
    tessaline::Color band;

    static Palette of(bool dark);
};

struct Look {
    tessaline::widgets::UiMetrics m;
    Palette palette;
    float s = 1;  // the UI scale, the same as m.scale

    // The light or dark look at a scale, every colour from the colour sets.
    static Look make(bool dark, float scale);
    // n units in pixels.
    float px(float units) const { return units * s; }
    // The card fill of the palette (the toolkit names it the field fill).
    tessaline::Color card_fill() const { return m.field_fill; }
};

}  // namespace veltrana::settings_ui
