#pragma once
// The combo box: a closed box showing the chosen label with a chevron, and,
// while the caller's state says it is open, a drop-down list of every label
// placed under the box as an overlay. Whether it is open lives with the
// application like every other widget state; the box only hands back the
// caller's messages.

#include <optional>
#include <string>
#include <vector>

#include "tessaline/interact/frame.hpp"
#include "tessaline/widgets/metrics.hpp"

namespace tessaline::widgets {

struct ComboBoxOptions {
    std::vector<std::string> labels;
    // None: nothing chosen, the placeholder shows.
    std::optional<std::size_t> current;
    std::string placeholder;
    bool open = false;
    bool disabled = false;
    // Units; the box is at least as wide as its longest label otherwise.
    std::optional<float> min_width;
};

struct ComboBoxMessages {
    // A click on the box or Enter, Space or Alt+Down while it has the focus.
    ui::Message toggle;
    // Escape, or leaving the box while the list is open.
    ui::Message close;
    // One per label, in display order.
    std::vector<ui::Message> choose;
};

// Up and Down choose the neighbouring label (no wrapping), Home and End the
// first and last; Enter, Space and Alt+Down toggle; Escape closes an open list.
ui::Handler<const ui::KeyInput&> combo_box_keys(const ComboBoxMessages& messages, std::optional<std::size_t> current,
                                                bool open);

// The list is pushed to `f.overlays` under the box's rectangle of the
// previous frame; the caller attaches the overlays as usual.
Result<NodeId> combo_box(ui::FrameScene& f, const ComboBoxOptions& options, const UiMetrics& m, std::string_view key,
                         ComboBoxMessages messages);

}  // namespace tessaline::widgets
