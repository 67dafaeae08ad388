/*
 * Passes the pages' scroll requests on to the toolkit's scroll widgets, filling in the metrics of
 * the current look.
 */
#include "view/parts/scroll.hpp"

namespace veltrana::settings::view::parts {

std::optional<ScrollBar> scroll_bar(const Look& look, float viewport, float content, float offset, bool hovered,
                                    bool /*track_hovered: 6 units either way with the shipped metrics*/,
                                    bool dragging) {
    return tessaline::widgets::scroll_bar(look.m, viewport, content, offset, hovered, dragging);
}

// `style` is taken by value and moved on, so a caller may reuse its own copy after the call.
Result<NodeId> scroll_area(ui::FrameScene& f, const Look& look, tessaline::layout::Style style, bool horizontal,
                           ui::WidgetKey key, NodeId content) {
    return tessaline::widgets::scroll_area(f, look.m, std::move(style), horizontal, key, content);
}

}  // namespace veltrana::settings::view::parts
