#pragma once
// Small popups over the page: the info tip (a circled i that explains a
// setting while hovered or focused, and may carry an action) and the
// tooltip of chart elements. Both place their popup from the previous
// frame's rectangles and put it on the overlay list, on top of the page.

#include <memory>
#include <optional>
#include <string>

#include "tessaline/interact/frame.hpp"
#include "tessaline/scene/content.hpp"
#include "tessaline/widgets/metrics.hpp"

namespace tessaline::widgets {

// The toolkit's info mark: a circle outline, a dot and a stroke below it.
class InfoMark final : public Icon {
public:
    std::string_view name() const override { return "info"; }
    void paint(Canvas& canvas, float x, float y, float size, Color color) const override;
};

// A magnifying glass, the icon of search fields: a ring up left and a
// handle to the bottom right.
class SearchMark final : public Icon {
public:
    std::string_view name() const override { return "search"; }
    void paint(Canvas& canvas, float x, float y, float size, Color color) const override;
};

struct TipAction {
    ui::Message message;
    std::string label;
};

// The icon node; the popup, while open, goes to the overlay list.
Result<NodeId> info_tip(ui::FrameScene& f, const UiMetrics& m, std::string_view key, std::string_view detail,
                        std::string explanation, std::optional<TipAction> action);

// The text's width on a tip: 0.55 units a character below U+0080, 1 for
// others, times the info text size, plus 16, in pixels.
float tip_text_width(const UiMetrics& m, std::string_view text);

Result<void> tooltip(ui::FrameScene& f, const UiMetrics& m, ui::WidgetKey reference, ui::WidgetKey anchor,
                     std::string text);

}  // namespace tessaline::widgets
