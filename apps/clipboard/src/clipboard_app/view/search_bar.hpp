#pragma once
// The bar above the history list: the search field, the kind filter's five
// chips, the devices button while sync runs and a note while recording is
// paused. Across a top or bottom panel it is one row, centred; when the
// monitor is too narrow the field gives up width first, then the chips take
// a line of their own, so no filter is ever hidden. Along a side it is a
// column as wide as the list.

#include <cstdint>

#include "clipboard_app/app.hpp"
#include "clipboard_app/view/palette.hpp"
#include "tessaline/interact/frame.hpp"
#include "tessaline/text/fonts.hpp"
#include "tessaline/widgets/metrics.hpp"
#include "tessaline/widgets/text_field/edit.hpp"

namespace veltrana::clipboard_app::view {

struct SearchBarInput {
    const App& app;
    const tessaline::text_field::TextFieldState& search;
    const Palette& colours;
    // For measuring the labels; without it the bar keeps its widest field.
    tessaline::Fonts* fonts = nullptr;
    // The width inside the panel's padding, pixels.
    float room = 0;
    bool side = false;
    bool sync_running = false;
};

struct SearchBar {
    tessaline::NodeId node;
    // The chips sit on a line of their own below the field.
    bool two_lines = false;
};

tessaline::Result<SearchBar> search_bar(tessaline::ui::FrameScene& f, const tessaline::widgets::UiMetrics& m,
                                        const SearchBarInput& in);

// The key of the chip of a filter value.
tessaline::ui::WidgetKey filter_key(clipboard::store::KindFilter filter);

}  // namespace veltrana::clipboard_app::view
