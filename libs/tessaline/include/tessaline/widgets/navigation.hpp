#pragma once
// The navigation pane: a vertical list of page items down the left of a
// window, the selected one marked by a fill and an accent bar, under an
// optional pane title. A collapsible pane has a toggle button at its top
// and, collapsed, shows only the items' icons. The pane is one tab stop:
// Up and Down select the neighbouring item, Home and End the first and last.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tessaline/interact/frame.hpp"
#include "tessaline/scene/content.hpp"
#include "tessaline/widgets/metrics.hpp"

namespace tessaline::widgets {

// Three bars, the button that opens and closes the pane.
class MenuMark final : public Icon {
public:
    std::string_view name() const override { return "menu"; }
    void paint(Canvas& canvas, float x, float y, float size, Color color) const override;
};

struct NavigationItem {
    std::string label;
    std::shared_ptr<const Icon> icon;
};

struct NavigationPaneOptions {
    std::string title;
    std::vector<NavigationItem> items;
    // None: no item is selected.
    std::optional<std::size_t> selected;
    bool collapsible = false;
    bool collapsed = false;
    // Units, open and collapsed.
    float width = 220;
    float collapsed_width = 48;
};

struct NavigationPaneMessages {
    // One per item, in display order.
    std::vector<ui::Message> select;
    // The toggle button's message; a collapsible pane without one shows no button.
    std::optional<ui::Message> toggle;
};

ui::Handler<const ui::KeyInput&> navigation_keys(std::vector<ui::Message> select, std::optional<std::size_t> selected);

// The pane stretches to its parent's height.
Result<NodeId> navigation_pane(ui::FrameScene& f, const NavigationPaneOptions& options, const UiMetrics& m,
                               std::string_view key, NavigationPaneMessages messages);

}  // namespace tessaline::widgets
