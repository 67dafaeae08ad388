/*
 * Builds the small controls of the widget set (segmented choice, switch, stepper, selectable row,
 * link, label, progress bar) as nodes in the frame's scene. An interactive control follows one
 * path: derive a key, read its hover, press and focus state, add child nodes, wrap them in a
 * container, then register the messages under the same key. Values come in as arguments and are
 * not stored, so a click or key changes nothing until the caller handles the message and builds
 * again. Sizes are written unscaled and multiplied by the metrics' scale, and the first node that
 * fails ends the build.
 */
#include "tessaline/widgets/controls.hpp"

#include <cmath>
#include <tuple>

namespace tessaline::widgets {
using veltrana::base::err;
namespace {

layout::Dimension len(float v) { return layout::Dimension::length(v); }

// Offset and blur follow the scale: at scale 2 the shadow sits 2 lower with a blur of 4.
Shadow drop(const UiMetrics& m) {
    Shadow s;
    s.offset_y = m.scale;
    s.blur = 2 * m.scale;
    s.color = m.shadow_color;
    return s;
}

// Square button with a sign in it. enabled is this button's own limit, disabled the state of the
// whole control; either one stops clicks.
Result<NodeId> step_button(ui::FrameScene& f, const UiMetrics& m, ui::WidgetKey bk, std::string_view sign_text,
                                 bool enabled, bool disabled, ui::Message message) {
    const float s = m.scale;
    const WidgetState bs = WidgetState::of(f.interaction(), bk);
    Color fill = m.control_fill;
    // A button at its limit skips the hover and press fills and counts as disabled from here on.
    if (!enabled) disabled = true;
    else if (bs.pressed && !disabled) fill = Color::over(m.control_fill, m.pressed_fill);
    else if (bs.hovered && !disabled) fill = m.control_hover_fill;
    auto sign = parts::text(f, m, std::string(sign_text), m.font_size, 500, m.text_color);
    if (!sign) return sign;
    layout::Style bstyle;
    bstyle.size = {len(m.control_height * s), len(m.control_height * s)};
    bstyle.flex_shrink = 0;
    bstyle.align_items = layout::Align::Center;
    bstyle.justify_content = layout::Distribute::Center;
    auto button = f.scene.add_node(bstyle, Content::box(parts::fill(fill, m.corner_radius * s)), {*sign});
    if (!button) return button;
    // Fades just for the button's own limit. When the whole stepper is disabled, stepper fades the
    // entire row itself.
    if (!enabled) f.scene.set_opacity(*button, 0.4f);
    parts::state_transition(f, *button, bk, m.state_transition);
    ui::Interactive r;
    r.click = std::move(message);
    r.disabled = disabled;
    f.add_interactive(bk, *button, std::move(r));
    return button;
}

}  // namespace

// Left and Right step to the neighbour without wrapping: with three messages and current 2, Right
// finds 3 < 3 false and sends nothing. The current > 0 test keeps the unsigned index from wrapping
// below zero.
ui::Handler<const ui::KeyInput&> segmented_keys(std::vector<ui::Message> messages, std::size_t current) {
    return [messages = std::move(messages), current](const ui::KeyInput& k) -> std::optional<ui::Message> {
        if (k.key.code == ui::Key::Left && current > 0 && current - 1 < messages.size()) return messages[current - 1];
        if (k.key.code == ui::Key::Right && current + 1 < messages.size()) return messages[current + 1];
        return std::nullopt;
    };
}

// Lays out one chip per label inside a track, each chip with its own key for hover and clicks,
// while the track takes the focus and the arrow keys. An o.current past the last label leaves no
// chip marked.
Result<NodeId> segmented(ui::FrameScene& f, const SegmentedOptions& o, const UiMetrics& m, std::string_view key_text,
                         std::vector<ui::Message> messages) {
    const float s = m.scale;
    const ui::WidgetKey k = f.key(key_text);
    const WidgetState state = WidgetState::of(f.interaction(), k);
    std::vector<NodeId> chips;
    for (std::size_t i = 0; i < o.labels.size(); ++i) {
        const ui::WidgetKey ki = ui::key::child_at(k, i);
        const WidgetState cs = WidgetState::of(f.interaction(), ki);
        const bool current = i == o.current;
        std::vector<NodeId> children;
        if (current) {
            // The thumb goes in ahead of the label, so that the text lies over it.
            auto thumb = f.scene.add_node(parts::covering(), Content::box(parts::fill(m.raised_fill, (m.corner_radius - 2) * s)), {});
            if (!thumb) return thumb;
            f.scene.set_shadows(*thumb, {drop(m)});
            // The key comes from the whole control and not from the chip, so it stays the same
            // when another chip becomes current and the thumb can move there from its old place.
            parts::transition(f, *thumb, ui::key::derive(k, "chip"), m.motion_transition, m.motion_easing);
            children.push_back(*thumb);
        }
        auto label = parts::text(f, m, o.labels[i], m.font_size - 1, 500, current ? m.raised_text_color : m.text_color);
        if (!label) return label;
        children.push_back(*label);
        layout::Style cs_style;
        // The 4 taken off is the track's padding of 2 above and below: with a control height of 32
        // the chip is 28 and the track comes out at 32 again. The corner radius shrinks by the
        // same 2 so that the curves nest.
        cs_style.size.height = len((m.control_height - 4) * s);
        cs_style.padding = {12 * s, 12 * s, 0, 0};
        cs_style.align_items = layout::Align::Center;
        cs_style.flex_shrink = 0;
        Color fill = Color::rgba(0, 0, 0, 0);
        // The current chip stays clear, as its thumb already fills it; a disabled control shows no
        // hover or press.
        if (!current && !o.disabled) fill = cs.pressed ? m.pressed_fill : cs.hovered ? m.hover_fill : fill;
        auto chip = f.scene.add_node(cs_style, Content::box(parts::fill(fill, (m.corner_radius - 2) * s)), children);
        if (!chip) return chip;
        parts::state_transition(f, *chip, ki, m.state_transition);
        ui::Interactive r;
        if (i < messages.size()) r.click = messages[i];
        r.disabled = o.disabled;
        f.add_interactive(ki, *chip, std::move(r));
        chips.push_back(*chip);
    }
    if (auto ring = parts::append_focus_ring(f, m, state.focus_visible, m.corner_radius * s, chips); !ring)
        return veltrana::base::err(ring.error());
    layout::Style track;
    track.padding = {2 * s, 2 * s, 2 * s, 2 * s};
    track.align_items = layout::Align::Center;
    track.flex_shrink = 0;
    auto container = f.scene.add_node(track, Content::box(parts::fill(m.control_fill, m.corner_radius * s)), chips);
    if (!container) return container;
    parts::transition_origin(f, *container);
    if (o.disabled) f.scene.set_opacity(*container, 0.4f);
    ui::Interactive r;
    r.focusable = true;
    r.disabled = o.disabled;
    for (const std::string& l : o.labels) f.search_words.emplace_back(*container, l);
    // messages is moved away here, so this must stay after the loop that copies single messages
    // into the chips.
    f.add_interactive(k, *container, std::move(r).on_key(segmented_keys(std::move(messages), o.current)));
    return container;
}

// Draws a 36 by 20 track with a knob in it. The switch doesn't flip on its own: the click sends
// message, and the knob moves when the caller passes the new value of on.
Result<NodeId> switch_control(ui::FrameScene& f, bool on, bool disabled, const UiMetrics& m, std::string_view key_text,
                              ui::Message message) {
    const float s = m.scale;
    const ui::WidgetKey k = f.key(key_text);
    const WidgetState state = WidgetState::of(f.interaction(), k);
    const float w = state.pressed ? 21 : 16;
    layout::Style knob;
    knob.position = layout::Position::Absolute;
    knob.inset.top = len(2 * s);
    // The knob keeps a margin of 2 to its resting side and grows toward the middle when pressed.
    // Switched on, it starts at 36 - 2 - 16 = 18, or at 13 when pressed and 21 wide, and both end
    // at 34; switched off, it starts at 2 either way.
    knob.inset.left = len((on ? 36 - 2 - w : 2) * s);
    knob.size = {len(w * s), len(16 * s)};
    auto knob_node = f.scene.add_node(knob, Content::box(parts::fill(m.knob_fill, 8 * s)), {});
    if (!knob_node) return knob_node;
    f.scene.set_shadows(*knob_node, {drop(m)});
    parts::transition(f, *knob_node, ui::key::derive(k, "knob"), m.motion_transition, m.motion_easing);
    std::vector<NodeId> children{*knob_node};
    if (auto ring = parts::append_focus_ring(f, m, state.focus_visible, 10 * s, children); !ring)
        return veltrana::base::err(ring.error());
    // The accent colour wins over hover, so a switch that is on looks the same under the pointer.
    const Color colour = on ? m.accent_color : (state.hovered && !disabled) ? m.control_hover_fill : m.control_fill;
    layout::Style track;
    track.size = {len(36 * s), len(20 * s)};
    track.flex_shrink = 0;
    auto t = f.scene.add_node(track, Content::box(parts::fill(colour, 10 * s)), children);
    if (!t) return t;
    parts::state_transition(f, *t, k, m.state_transition);
    parts::transition_origin(f, *t);
    if (disabled) f.scene.set_opacity(*t, 0.4f);
    ui::Interactive r;
    r.click = std::move(message);
    r.focusable = true;
    r.disabled = disabled;
    f.add_interactive(k, *t, std::move(r));
    return t;
}


// Puts the decrease and increase buttons after a value node that the caller has already added to
// the scene. Their keys derive from key by name, so two rows built with the same key would share
// button state.
Result<NodeId> parts::step_row(ui::FrameScene& f, const UiMetrics& m, ui::WidgetKey key, NodeId value,
                               bool can_decrease, bool can_increase, bool disabled, ui::Message decrease,
                               ui::Message increase) {
    std::vector<NodeId> row{value};
    // The tuples hold pointers because elements of an initializer list are const: messages stored
    // in it by value could only be copied out, while these are moved from the parameters.
    for (auto [name, sign, enabled, message] : {std::tuple{"decrease", "\u2212", can_decrease, &decrease},
                                                std::tuple{"increase", "+", can_increase, &increase}}) {
        auto button = step_button(f, m, ui::key::derive(key, name), sign, enabled, disabled, std::move(*message));
        if (!button) return button;
        row.push_back(*button);
    }
    layout::Style rs;
    rs.gap = {4 * m.scale, 4 * m.scale};
    rs.align_items = layout::Align::Center;
    rs.flex_shrink = 0;
    return f.scene.add_node(rs, Content::none(), row);
}

// Absolute position takes the bar out of the row's flow, so the text beside it doesn't shift when
// a row becomes current. Insets at top and bottom replace a height: inset 7 in a row 32 high
// leaves a bar of 18. The caller must add the node to its own children.
Result<NodeId> parts::accent_bar(ui::FrameScene& f, const UiMetrics& m, float inset) {
    layout::Style bar;
    bar.position = layout::Position::Absolute;
    bar.inset.left = len(0);
    bar.inset.top = len(inset * m.scale);
    bar.inset.bottom = len(inset * m.scale);
    bar.size.width = len(3 * m.scale);
    return f.scene.add_node(bar, Content::box(parts::fill(m.accent_color, 1.5f * m.scale)), {});
}

// An empty message means that direction is not available, and its key then yields nothing. The
// handler returns copies, so it can answer repeated presses.
ui::Handler<const ui::KeyInput&> stepper_keys(std::optional<ui::Message> decrease, std::optional<ui::Message> increase) {
    return [decrease = std::move(decrease), increase = std::move(increase)](const ui::KeyInput& k) -> std::optional<ui::Message> {
        if (k.key.code == ui::Key::Up) return increase;
        if (k.key.code == ui::Key::Down) return decrease;
        return std::nullopt;
    };
}

// Shows v.text as given and does no arithmetic; the caller supplies the text and says which
// directions are still open.
Result<NodeId> stepper(ui::FrameScene& f, const StepperValue& v, const UiMetrics& m, std::string_view key_text,
                       ui::Message decrease, ui::Message increase) {
    const float s = m.scale;
    const ui::WidgetKey k = f.key(key_text);
    const WidgetState state = WidgetState::of(f.interaction(), k);
    auto value = parts::text(f, m, v.text, m.font_size - 1, 500, m.text_color);
    if (!value) return value;
    std::vector<NodeId> box_children{*value};
    // The ring goes round the value box, although the focus itself belongs to the whole row
    // registered below.
    if (auto ring = parts::append_focus_ring(f, m, state.focus_visible, m.corner_radius * s, box_children); !ring)
        return veltrana::base::err(ring.error());
    layout::Style box;
    box.size.height = len(m.control_height * s);
    // The minimum width keeps the buttons in place while short values change, as from 9 to 10.
    box.min_size.width = len(60 * s);
    box.padding = {10 * s, 10 * s, 0, 0};
    box.align_items = layout::Align::Center;
    box.justify_content = layout::Distribute::Center;
    BoxContent frame = parts::fill(m.field_fill, m.corner_radius * s);
    frame.border = Border{s, m.border_color};
    auto value_box = f.scene.add_node(box, Content::box(frame), box_children);
    if (!value_box) return value_box;
    // Both messages are passed as copies, because the key handler below still needs them and moves
    // them.
    auto r_node = parts::step_row(f, m, k, *value_box, v.can_decrease, v.can_increase, v.disabled, decrease, increase);
    if (!r_node) return r_node;
    if (v.disabled) f.scene.set_opacity(*r_node, 0.4f);
    ui::Interactive r;
    r.focusable = true;
    r.disabled = v.disabled;
    // A direction at its limit reaches the handler as an empty message, so Up and Down stop
    // exactly where the buttons do.
    f.add_interactive(k, *r_node,
                      std::move(r).on_key(stepper_keys(v.can_decrease ? std::optional(std::move(decrease)) : std::nullopt,
                                                       v.can_increase ? std::optional(std::move(increase)) : std::nullopt)));
    return r_node;
}

// Pushes the children apart, the first to the left edge and the last to the right, with a gap of
// at least 12 between neighbours. It registers no key, so any interaction belongs to the children.
Result<NodeId> spread_row(ui::FrameScene& f, const UiMetrics& m, const std::vector<NodeId>& children) {
    layout::Style s;
    s.padding = {4 * m.scale, 4 * m.scale, 0, 0};
    s.gap = {12 * m.scale, 12 * m.scale};
    s.align_items = layout::Align::Center;
    s.justify_content = layout::Distribute::SpaceBetween;
    return f.scene.add_node(s, Content::none(), children);
}

// One row of a list with a single selection. Highlight, heavier title and trailing node appear
// just on the selected row; the others get the hover and press fills instead.
Result<NodeId> selection_row(ui::FrameScene& f, const SelectionItem& item, const UiMetrics& m, std::uint64_t position,
                             ui::Message message) {
    const float s = m.scale;
    // The row is known by its position under the frame's seed, so rows sharing a seed need
    // distinct positions, or they would share state and clicks.
    const ui::WidgetKey r_key = ui::key::child_at(f.seed, position);
    // The highlight key leaves out the position: whichever row is selected uses the same one,
    // which lets the highlight travel between rows. This relies on one selected row per seed.
    const ui::WidgetKey h_key = f.key("selection");
    const WidgetState state = WidgetState::of(f.interaction(), r_key);
    const Color title = item.selected ? m.selected_row_text : m.text_color;
    std::vector<NodeId> children;
    if (item.selected) {
        // Added first, so that icon and title lie over the fill.
        auto h = f.scene.add_node(parts::covering(), Content::box(parts::fill(m.selection_color, m.corner_radius * s)), {});
        if (!h) return h;
        parts::transition(f, *h, h_key, m.motion_transition, m.motion_easing);
        children.push_back(*h);
    }
    if (item.icon) {
        layout::Style is;
        is.size = {len(16 * s), len(16 * s)};
        is.flex_shrink = 0;
        auto icon = f.scene.add_node(is, Content::icon(item.icon, 16 * s, title), {});
        if (!icon) return icon;
        children.push_back(*icon);
    }
    auto t = parts::text(f, m, item.title, m.font_size, item.selected ? 600 : 400, title);
    if (!t) return t;
    children.push_back(*t);
    if (item.selected && item.trailing) children.push_back(*item.trailing);
    if (auto ring = parts::append_focus_ring(f, m, state.focus_visible, m.corner_radius * s, children); !ring)
        return veltrana::base::err(ring.error());
    layout::Style rs;
    rs.padding = {8 * s, 8 * s, 6.5f * s, 6.5f * s};
    rs.gap = {10 * s, 10 * s};
    rs.align_items = layout::Align::Center;
    Color fill = Color::rgba(0, 0, 0, 0);
    if (!item.selected) fill = state.pressed ? m.pressed_fill : state.hovered ? m.hover_fill : fill;
    auto row = f.scene.add_node(rs, Content::box(parts::fill(fill, m.corner_radius * s)), children);
    if (!row) return row;
    parts::state_transition(f, *row, r_key, m.state_transition);
    ui::Interactive r;
    r.click = std::move(message);
    r.focusable = true;
    f.add_interactive(r_key, *row, std::move(r));
    return row;
}

// The link is keyed by key_text together with detail, so links that repeat a key_text, such as one
// per list entry, need different details to stay apart.
Result<NodeId> link(ui::FrameScene& f, const LinkText& text, const UiMetrics& m, std::string_view key_text,
                    std::string_view detail, ui::Message message) {
    const ui::WidgetKey k = ui::key::derive(f.seed, key_text, detail);
    const WidgetState state = WidgetState::of(f.interaction(), k);
    // Keyboard focus gives the text the same look as hover, and a link without a size of its own
    // takes the normal font size.
    auto t = parts::text(f, m, text.text, text.size.value_or(m.font_size), 400, m.accent_color,
                         state.hovered || state.focus_visible);
    if (!t) return t;
    std::vector<NodeId> children{*t};
    if (auto ring = parts::append_focus_ring(f, m, state.focus_visible, 2 * m.scale, children); !ring)
        return veltrana::base::err(ring.error());
    layout::Style ls;
    ls.flex_shrink = 0;
    auto node = f.scene.add_node(ls, Content::none(), children);
    if (!node) return node;
    parts::state_transition(f, *node, k, m.state_transition);
    ui::Interactive r;
    r.click = std::move(message);
    r.focusable = true;
    r.cursor = ui::CursorKind::Hand;
    f.add_interactive(k, *node, std::move(r));
    return node;
}

// Muted text one unit below the info size. The unscaled size selects the line height and goes to
// point_size, while ts.size carries the scale: info size 13 at scale 2 gives 12 and 24.
Result<NodeId> label(ui::FrameScene& f, const UiMetrics& m, std::string text, layout::Style style) {
    const float size = m.info_text_size - 1;
    TextStyle ts;
    ts.size = size * m.scale;
    ts.point_size = size;
    ts.line_height = m.line_height_for(size);
    ts.color = m.muted_text_color;
    ts.family = m.family;
    ts.style = m.style;
    return f.scene.add_node(std::move(style), Content::text(std::move(text), ts), {});
}

Result<NodeId> progress_bar(ui::FrameScene& f, float fraction, const UiMetrics& m) {
    const float r = 6 * m.scale;
    // NaN is the one value unequal to itself. It is caught here because std::clamp would let it
    // through, and it shows as an empty bar.
    fraction = fraction == fraction ? std::clamp(fraction, 0.0f, 1.0f) : 0.0f;
    std::vector<NodeId> children;
    if (fraction > 0) {
        // Without percentage lengths the fill and the rest share the track's
        // width by their grow factors.
        layout::Style fs;
        fs.size.height = len(r);
        // With a basis of 0 the width is shared by grow factor alone: fraction 0.25 on a track 200
        // wide gives 0.25 to the fill and 0.75 to the rest, so 50 and 150. At 0 the track has no
        // children.
        fs.flex_grow = fraction;
        fs.flex_basis = len(0);
        auto fill = f.scene.add_node(fs, Content::box(parts::fill(m.accent_color, r)), {});
        if (!fill) return fill;
        children.push_back(*fill);
        // At exactly 1 the fill takes the whole track and no rest node is needed.
        if (fraction < 1) {
            layout::Style rest;
            rest.flex_grow = 1 - fraction;
            rest.flex_basis = len(0);
            auto gap = f.scene.add_node(rest, Content::none(), {});
            if (!gap) return gap;
            children.push_back(*gap);
        }
    }
    layout::Style ts;
    ts.size.height = len(r);
    ts.align_self = layout::Align::Stretch;
    ts.flex_grow = 1;
    return f.scene.add_node(ts, Content::box(parts::fill(m.control_fill, r)), children);
}

}  // namespace tessaline::widgets
