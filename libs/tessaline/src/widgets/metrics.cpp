/*
 * Supplies the derived measurements, the dark palette, the per-widget state and the small node
 * builders that widgets share. UiMetrics keeps unscaled sizes beside a scale, and the scale is
 * multiplied in as layout and text styles are filled. The builders in parts add a node to the
 * frame's scene and return its id, so a widget makes its children first and then passes their ids
 * to its own node. Transitions come last because they need the finished node's id.
 */
#include "tessaline/widgets/metrics.hpp"

#include <cmath>

namespace tessaline::widgets {

// Takes an unscaled size. Rounding comes before scaling, so the height is whole in unscaled units:
// with line_height 20 and font_size 14, size 13 gives round(18.57) = 19, then 28.5 at scale 1.5.
float UiMetrics::line_height_for(float size) const {
    return std::round(line_height * size / font_size) * scale;
}

UiMetrics UiMetrics::dark(float scale) {
    UiMetrics m;
    m.scale = scale;
    m.text_color = Color::rgba(0xe4, 0xea, 0xe3);
    m.muted_text_color = Color::rgba(0x8b, 0x97, 0x8d);
    m.accent_color = Color::rgba(0x6c, 0xa2, 0x45);
    // White at a low alpha lightens whatever lies beneath it; 0x10 is 16 of 255, about 6%.
    m.control_fill = Color::rgba(0xff, 0xff, 0xff, 0x10);
    m.control_hover_fill = Color::rgba(0xff, 0xff, 0xff, 0x1c);
    m.raised_fill = Color::rgba(0x3a, 0x47, 0x39);
    m.raised_text_color = Color::rgba(0xb4, 0xd8, 0x86);
    m.field_fill = Color::rgba(0x1f, 0x27, 0x20);
    m.popup_fill = Color::rgba(0x25, 0x2e, 0x26);
    m.border_color = Color::rgba(0xff, 0xff, 0xff, 0x12);
    m.hover_fill = Color::rgba(0xff, 0xff, 0xff, 0x0c);
    m.pressed_fill = Color::rgba(0xff, 0xff, 0xff, 0x18);
    m.selection_color = Color::rgba(0x94, 0xbe, 0x52, 0x28);
    m.selected_row_text = Color::rgba(0xb4, 0xd8, 0x86);
    m.focus_ring_color = Color::rgba(0x94, 0xbe, 0x52, 0xc8);
    m.knob_fill = Color::rgba(0xf2, 0xf2, 0xf2);
    m.shadow_color = Color::rgba(0, 0, 0, 0x6e);
    return m;
}

WidgetState WidgetState::of(const ui::Interaction& interaction, ui::WidgetKey key) {
    WidgetState s;
    s.hovered = interaction.is_hovered(key);
    // A press that slides off the widget stops looking pressed, although interaction.pressed still
    // holds its key.
    s.pressed = s.hovered && interaction.pressed == key;
    s.focused = interaction.focused == key;
    s.focus_visible = s.focused && interaction.focus_visible;
    return s;
}

namespace parts {

Result<NodeId> text(ui::FrameScene& f, const UiMetrics& m, std::string text, float size, std::uint16_t weight,
                    Color color, bool underline) {
    TextStyle style;
    style.size = size * m.scale;
    style.point_size = size;
    // line_height_for applies the scale itself, so it gets the unscaled size; passing style.size
    // would scale twice.
    style.line_height = m.line_height_for(size);
    style.color = color;
    style.weight = weight;
    style.family = m.family;
    style.style = m.style;
    style.decoration = underline ? 1 : 2;
    layout::Style s;
    s.flex_shrink = 0;
    return f.scene.add_node(s, Content::text(std::move(text), style), {});
}

Result<NodeId> focus_ring(ui::FrameScene& f, const UiMetrics& m, float radius) {
    layout::Style s;
    s.position = layout::Position::Absolute;
    // Negative insets push the ring 3 units outside its parent on each side, without taking room
    // in the parent's flow.
    const auto out = layout::Dimension::length(-3 * m.scale);
    s.inset = {out, out, out, out};
    BoxContent box;
    // The radius arrives already scaled and grows by the same overhang, keeping the corners
    // concentric: radius 8 at scale 2 gives 14.
    box.radius = radius + 3 * m.scale;
    box.border = Border{2 * m.scale, m.focus_ring_color};
    return f.scene.add_node(s, Content::box(box), {});
}

Result<void> append_focus_ring(ui::FrameScene& f, const UiMetrics& m, bool visible, float radius,
                               std::vector<NodeId>& children) {
    if (!visible) return {};
    auto ring = focus_ring(f, m, radius);
    if (!ring) return veltrana::base::err(ring.error());
    children.push_back(*ring);
    return {};
}

void transition(ui::FrameScene& f, NodeId node, ui::WidgetKey key, Duration d, Easing e) {
    f.scene.set_transition(node, ui::key::transition_id(key), d, e);
}

void state_transition(ui::FrameScene& f, NodeId node, ui::WidgetKey key, Duration d) {
    f.scene.set_transition(node, ui::key::transition_id(key), d, Easing::named(Easing::Kind::Ease));
    // The id may have no visual, so the pointer is tested before the flag is set.
    if (NodeVisual* v = f.scene.visual(node)) v->keyed_flag = true;
}

void transition_origin(ui::FrameScene& f, NodeId node) {
    if (NodeVisual* v = f.scene.visual(node)) v->keyed_origin = true;
}

BoxContent fill(Color c, float radius) {
    BoxContent b;
    b.fill.value = Fill::Solid{c};
    b.radius = radius;
    return b;
}

layout::Style covering() {
    layout::Style s;
    s.position = layout::Position::Absolute;
    const auto zero = layout::Dimension::length(0);
    s.inset = {zero, zero, zero, zero};
    return s;
}

}  // namespace parts
}  // namespace tessaline::widgets
