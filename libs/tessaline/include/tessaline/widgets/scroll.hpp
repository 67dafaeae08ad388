#pragma once
// A scroll area: the content moved by the area's offset, clipped to the
// area, with a thin overlay bar along one edge that shows while the pointer
// is over the area or the bar is dragged. The host keeps the offsets and
// turns presses and drags on the track into new offsets.

#include <optional>

#include "tessaline/interact/frame.hpp"
#include "tessaline/layout/style.hpp"
#include "tessaline/widgets/metrics.hpp"

namespace tessaline::widgets {

struct ScrollBar {
    float start = 0;      // pixels from the area's start to the bar's
    float length = 0;     // pixels
    float thickness = 0;  // pixels
    bool shown = false;
};

// Along the axis: viewport and content lengths and the offset, in pixels.
// None when nothing overflows.
std::optional<ScrollBar> scroll_bar(const UiMetrics& m, float viewport, float content, float offset, bool hovered,
                                    bool dragging);

// `style` is the caller's (size, grow, shrink, maximum size); the area
// overrides its overflow clipping, minimum size and direction.
Result<NodeId> scroll_area(ui::FrameScene& f, const UiMetrics& m, layout::Style style, bool horizontal,
                           ui::WidgetKey key, NodeId content);

}  // namespace tessaline::widgets
