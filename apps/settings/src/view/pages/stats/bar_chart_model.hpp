#pragma once
// What a bar chart is drawn from: one bar per slot with its tooltip and its
// height as a fraction of the chart, axis labels, an optional caption.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace veltrana::settings::view::pages::stats {

struct HourBar {
    std::string tip;
    float fraction = 0;  // clamped to 0..1 when drawn
};

struct ChartLabel {
    std::size_t index = 0;  // the bar under whose left edge the label starts
    std::string text;
};

struct BarChart {
    std::optional<std::size_t> highlight;  // drawn highlighted, hovered or not
    std::vector<HourBar> bars;
    std::vector<ChartLabel> labels;
    std::optional<std::string> caption;
    float width = 0;   // units
    float height = 0;  // units of the bar area

    BarChart with_caption(std::string_view text) && {
        caption = std::string(text);
        return std::move(*this);
    }
};

}  // namespace veltrana::settings::view::pages::stats
