#pragma once
// The settings pages' scroll area: the toolkit's, in the page's look.

#include <optional>

#include "tessaline/widgets/scroll.hpp"
#include "view/parts/rows.hpp"

namespace veltrana::settings::view::parts {

using tessaline::widgets::ScrollBar;

// Along the axis: viewport and content lengths and the offset, in pixels.
// None when nothing overflows.
std::optional<ScrollBar> scroll_bar(const Look& look, float viewport, float content, float offset, bool hovered,
                                    bool track_hovered, bool dragging);

// `style` is the caller's (size, grow, shrink, maximum size); the area
// overrides its overflow clipping, minimum size and direction.
Result<NodeId> scroll_area(ui::FrameScene& f, const Look& look, tessaline::layout::Style style, bool horizontal,
                           ui::WidgetKey key, NodeId content);

}  // namespace veltrana::settings::view::parts
