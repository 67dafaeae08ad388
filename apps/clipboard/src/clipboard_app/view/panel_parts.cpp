/*
 * Builds the panel's small text buttons and computes their width in advance, so that a caller can
 * plan a layout before any node exists.
 */
#include "clipboard_app/view/panel_parts.hpp"

namespace veltrana::clipboard_app::view {

namespace ui = tessaline::ui;
namespace layout = tessaline::layout;
namespace parts = tessaline::widgets::parts;

namespace {
// Shared by the width calculation and the button itself, so the two agree.
constexpr float button_padding = 12;
}  // namespace

// The label width is in scaled pixels and only the padding is scaled here: a 50 pixel label at
// scale 1.5 gives 50 + 2 * 12 * 1.5 = 86.
float panel_button_width(float label_width, const tessaline::widgets::UiMetrics& m) {
    return label_width + 2 * button_padding * m.scale;
}

tessaline::Result<tessaline::NodeId> panel_button(ui::FrameScene& f, const tessaline::widgets::UiMetrics& m,
                                                  std::string_view key, std::string label, ui::Message click,
                                                  bool primary) {
    const float s = m.scale;
    TRY_NODE(text_node, parts::text(f, m, std::move(label), panel_button_size, primary ? 600 : 500,
                                    primary ? m.on_accent : m.text_color));
    layout::Style button;
    button.padding = {button_padding * s, button_padding * s, 5 * s, 5 * s};
    button.flex_shrink = 0;
    TRY_NODE(node, f.scene.add_node(button,
                                    tessaline::Content::box(parts::fill(primary ? m.accent_color : m.control_fill, 6 * s)),
                                    {*text_node}));
    ui::Interactive press;
    press.click = std::move(click);
    press.cursor = ui::CursorKind::Hand;
    // The key must be unique within the frame.
    f.add_interactive(f.key(key), *node, std::move(press));
    return node;
}

}  // namespace veltrana::clipboard_app::view
