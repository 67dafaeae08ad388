#pragma once
// What every widget receives for a frame: sizes in units (a unit is `scale`
// pixels), colours and motion; the state a widget derives for its key from
// the interaction; and the small parts widgets share (text leaves, focus
// rings, keyed transitions).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaline/color.hpp"
#include "tessaline/interact/frame.hpp"
#include "tessaline/interact/interaction.hpp"
#include "tessaline/stage/timing.hpp"

namespace tessaline::widgets {

struct UiMetrics {
    float font_size = 15;
    float line_height = 21;
    std::uint16_t weight = 400;
    std::uint16_t family = 0;
    std::uint8_t style = 0;
    Duration state_transition = Duration::from_millis(120);
    Duration motion_transition = Duration::from_millis(240);
    float scale = 1;
    Color text_color = Color::rgba(0x11, 0x22, 0x38);
    Color muted_text_color = Color::rgba(0x78, 0x83, 0x95);
    Color accent_color = Color::rgba(0x33, 0x6f, 0x33);
    Color on_accent = Color::rgba(0xff, 0xff, 0xff);
    Color control_fill = Color::rgba(0xec, 0xf1, 0xea);
    Color control_hover_fill = Color::rgba(0xdf, 0xe8, 0xdc);
    Color raised_fill = Color::rgba(0xff, 0xff, 0xff);
    Color raised_text_color = Color::rgba(0x33, 0x6f, 0x33);
    Color field_fill = Color::rgba(0xff, 0xff, 0xff);
    Color popup_fill = Color::rgba(0xff, 0xff, 0xff);
    Color border_color = Color::rgba(0xe4, 0xec, 0xe2);
    Color hover_fill = Color::rgba(0x33, 0x6f, 0x33, 0x0e);
    Color pressed_fill = Color::rgba(0x33, 0x6f, 0x33, 0x1e);
    Color selection_color = Color::rgba(0x94, 0xbe, 0x52, 0x2e);
    Color selected_row_text = Color::rgba(0x33, 0x6f, 0x33);
    Color focus_ring_color = Color::rgba(0x94, 0xbe, 0x52, 0xdc);
    Color knob_fill = Color::rgba(0xff, 0xff, 0xff);
    Color shadow_color = Color::rgba(0, 0, 0, 0x32);
    float info_text_size = 12.5f;
    float corner_radius = 7;
    float control_height = 28;
    Easing motion_easing = Easing::cubic_bezier(0.3f, 1.2f, 0.5f, 1.0f);
    // Text fields show a bar along their bottom edge for the focus.
    bool underline_focus = false;

    // round(line_height x size / font_size) x scale.
    float line_height_for(float size) const;
    // The dark palette of the same record.
    static UiMetrics dark(float scale);
};

// Derived anew for a key on every build.
struct WidgetState {
    bool hovered = false;
    bool pressed = false;
    bool focused = false;
    bool focus_visible = false;
    static WidgetState of(const ui::Interaction& interaction, ui::WidgetKey key);
};

namespace parts {

// A text leaf of `size` units.
Result<NodeId> text(ui::FrameScene& f, const UiMetrics& m, std::string text, float size, std::uint16_t weight,
                    Color color, bool underline = false);
// An outline 3 units outside its parent, for the parent's corner radius (pixels).
Result<NodeId> focus_ring(ui::FrameScene& f, const UiMetrics& m, float radius);
// The focus ring appended to `children` when `visible`.
Result<void> append_focus_ring(ui::FrameScene& f, const UiMetrics& m, bool visible, float radius,
                               std::vector<NodeId>& children);
// A keyed transition of the node's place, size and fill.
void transition(ui::FrameScene& f, NodeId node, ui::WidgetKey key, Duration d, Easing e);
// A transition of the fill alone: the node itself never glides.
void state_transition(ui::FrameScene& f, NodeId node, ui::WidgetKey key, Duration d);
void transition_origin(ui::FrameScene& f, NodeId node);
BoxContent fill(Color c, float radius);
layout::Style covering();
// A stepper's value with its square − and + buttons (keys "decrease" and
// "increase" under `key`) in a row. A button that cannot step is greyed and
// inert; `disabled` (the whole control, which greys itself) only stops input.
Result<NodeId> step_row(ui::FrameScene& f, const UiMetrics& m, ui::WidgetKey key, NodeId value, bool can_decrease,
                        bool can_increase, bool disabled, ui::Message decrease, ui::Message increase);
// The accent bar down the left edge of a selected row, `inset` units from
// its top and bottom.
Result<NodeId> accent_bar(ui::FrameScene& f, const UiMetrics& m, float inset);
// A bordered, shadowed panel placed at (left, top) in window pixels and
// pushed to the overlay list, on top of the page.
Result<NodeId> popup(ui::FrameScene& f, const UiMetrics& m, float left, float top, Edges padding,
                     std::optional<float> max_width, Shadow shadow, std::vector<NodeId> children);

}  // namespace parts
}  // namespace tessaline::widgets
