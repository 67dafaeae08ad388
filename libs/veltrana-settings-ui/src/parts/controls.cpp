/*
 * Builds the settings controls as scene nodes and turns input on them into messages the page
 * supplied. The button, check box, menu button and slider read their hover, press and focus state
 * from the frame under their widget key, choose colours from it, and register a node under that
 * same key for input, so the key must stay the same from frame to frame. Slider input runs through
 * shared arithmetic that snaps a value and sends nothing when it has not moved. The row builders
 * wrap a finished control in a settings row. A node that fails to build ends the builder with its
 * error.
 */
#include "veltrana-settings-ui/parts/controls.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "tessaline/widgets/controls.hpp"
#include "veltrana-settings-ui/parts/icons.hpp"

namespace veltrana::settings_ui::parts::controls {

namespace layout = tessaline::layout;
using tessaline::BoxContent;
using tessaline::Content;
using tessaline::widgets::WidgetState;

namespace {

void colour_transition(ui::FrameScene& f, const Look& look, NodeId node, ui::WidgetKey key) {
    tessaline::widgets::parts::state_transition(f, node, key, look.m.state_transition);
}

// Appends the ring to `children` only when it is visible. Callers that pass the list to add_node
// must call this first, because the list is read when the parent is created.
Result<void> ring_if(ui::FrameScene& f, const Look& look, bool visible, float radius, std::vector<NodeId>& children) {
    if (!visible) return {};
    auto ring = indicator(f, look, radius);
    if (!ring) return veltrana::base::err(ring.error());
    children.push_back(*ring);
    return {};
}

// The disabled flag travels beside the message: a disabled control is still registered with its
// click, and acting on the flag is left to the frame.
ui::Interactive clickable(std::optional<ui::Message> message, bool disabled) {
    ui::Interactive r;
    r.click = std::move(message);
    r.focusable = true;
    r.disabled = disabled;
    r.cursor = ui::CursorKind::Hand;
    return r;
}

}  // namespace

Result<NodeId> button(ui::FrameScene& f, const Look& look, const ButtonSpec& spec, ui::WidgetKey key,
                      ui::Message message) {
    const auto& m = look.m;
    const WidgetState st = WidgetState::of(f.interaction(), key);
    const bool live = !spec.disabled;
    Color fill;
    Color label_colour;
    std::optional<tessaline::Border> border;
    if (spec.primary) {
        label_colour = m.on_accent;
        fill = m.accent_color;
        // Pressed is tested before hovered because a pointer that presses a button normally hovers
        // over it too; the other order would hide the pressed look. A disabled button keeps its
        // resting fill in both cases.
        if (live && st.pressed) {
            fill = Color::over(fill, Color::rgba(0, 0, 0, 0x28));
        } else if (live && st.hovered) {
            fill = Color::over(fill, Color::rgba(0xff, 0xff, 0xff, 0x1e));
        }
    } else {
        label_colour = m.text_color;
        fill = look.palette.button_fill;
        if (live && st.pressed) {
            fill = Color::over(fill, m.pressed_fill);
        } else if (live && st.hovered) {
            fill = Color::over(fill, m.hover_fill);
        }
        // The border is one unit wide, so it grows with the scale: 2 pixels at scale 2. Only the
        // secondary button gets one.
        border = tessaline::Border{look.s, m.border_color};
    }
    auto label = text(f, look, spec.label, m.font_size, 500, label_colour);
    if (!label) return label;
    std::vector<NodeId> children{*label};
    if (auto r = ring_if(f, look, st.focus_visible, m.corner_radius * look.s, children); !r) {
        return veltrana::base::err(r.error());
    }
    layout::Style s;
    s.size.height = units(look, m.control_height);
    s.padding = {14 * look.s, 14 * look.s, 0, 0};
    s.gap = {14 * look.s, 14 * look.s};
    s.align_items = layout::Align::Center;
    s.flex_shrink = 0;
    auto node = f.scene.add_node(s, Content::box(solid(fill, m.corner_radius * look.s, border)), children);
    if (!node) return node;
    colour_transition(f, look, *node, key);
    if (spec.disabled) f.scene.set_opacity(*node, 0.4f);
    f.add_interactive(key, *node, clickable(std::move(message), spec.disabled));
    return node;
}

Result<NodeId> checkbox(ui::FrameScene& f, const Look& look, const CheckboxSpec& spec, ui::WidgetKey key,
                        ui::Message message) {
    const auto& m = look.m;
    // The spot uses the check box's own key, so a search aimed at this control lights it. It goes
    // first in the row's child list, ahead of the box and label it lies behind.
    auto spot = search_spot(f, look, key, 4, 6);
    if (!spot) return spot;
    const WidgetState st = WidgetState::of(f.interaction(), key);
    const bool hover = st.hovered && !spec.disabled;
    std::vector<NodeId> marks;
    if (spec.checked) {
        layout::Style is;
        is.size = {units(look, 14), units(look, 14)};
        auto mark = f.scene.add_node(is, Content::icon(icons::check_mark(), 14 * look.s, m.on_accent), {});
        if (!mark) return mark;
        marks.push_back(*mark);
    }
    // The ring gets the same 4-unit corner radius as the box, so the two outlines follow each
    // other.
    if (auto r = ring_if(f, look, st.focus_visible, 4 * look.s, marks); !r) return veltrana::base::err(r.error());
    BoxContent box_content;
    if (spec.checked) {
        box_content = solid(hover ? Color::over(m.accent_color, Color::rgba(0xff, 0xff, 0xff, 0x1e)) : m.accent_color,
                            4 * look.s);
    } else {
        box_content = solid(hover ? Color::over(look.card_fill(), m.hover_fill) : look.card_fill(), 4 * look.s,
                            tessaline::Border{look.s, m.muted_text_color});
    }
    layout::Style bs;
    bs.size = {units(look, 14), units(look, 14)};
    bs.flex_shrink = 0;
    bs.align_items = layout::Align::Center;
    bs.justify_content = layout::Distribute::Center;
    auto box = f.scene.add_node(bs, Content::box(std::move(box_content)), marks);
    if (!box) return box;
    // The box animates under a derived key because the plain key belongs to the whole row, which
    // is the node registered for input below.
    colour_transition(f, look, *box, ui::key::derive(key, "box"));
    auto label = text(f, look, spec.label, m.font_size - 1, 400, m.text_color);
    if (!label) return label;
    layout::Style rs;
    rs.gap = {8 * look.s, 8 * look.s};
    rs.align_items = layout::Align::Center;
    auto node = f.scene.add_node(rs, Content::none(), {*spot, *box, *label});
    if (!node) return node;
    if (spec.disabled) f.scene.set_opacity(*node, 0.4f);
    f.register_element(*node, spec.label, std::nullopt, {}, {});
    // The row is the click target, not just the 14-unit box, so a click on the label sends the
    // message too.
    f.add_interactive(key, *node, clickable(std::move(message), spec.disabled));
    return node;
}

Result<NodeId> menu_button(ui::FrameScene& f, const Look& look, const MenuButtonSpec& spec, std::string_view id,
                           ui::Message message) {
    const auto& m = look.m;
    const ui::WidgetKey key = f.key(id);
    const WidgetState st = WidgetState::of(f.interaction(), key);
    // The style is filled in here rather than through text() because this label must end in an
    // ellipsis when space runs out. `size` is in pixels, while `point_size` stays unscaled.
    tessaline::TextStyle style;
    style.size = (m.font_size - 1) * look.s;
    style.point_size = m.font_size - 1;
    style.line_height = m.line_height_for(m.font_size - 1);
    style.color = m.text_color;
    style.weight = 400;
    style.family = m.family;
    style.style = m.style;
    style.ellipsize = true;
    layout::Style ls;
    // A zero minimum width lets the label shrink below its text's natural width. Without it, a
    // long choice under `max_width` would push against the chevron, which never shrinks.
    ls.min_size.width = layout::Dimension::length(0);
    ls.flex_shrink = 1;
    auto label = f.scene.add_node(ls, Content::text(spec.label, style), {});
    if (!label) return label;
    layout::Style cs;
    cs.size = {units(look, 10), units(look, 10)};
    cs.flex_shrink = 0;
    auto chevron = f.scene.add_node(cs, Content::icon(icons::chevron_down(), 10 * look.s, m.muted_text_color), {});
    if (!chevron) return chevron;
    std::vector<NodeId> children{*label, *chevron};
    if (auto r = ring_if(f, look, st.focus_visible, m.corner_radius * look.s, children); !r) {
        return veltrana::base::err(r.error());
    }
    Color fill = look.card_fill();
    if (!spec.disabled && st.pressed) {
        fill = Color::over(fill, m.pressed_fill);
    } else if (!spec.disabled && st.hovered) {
        fill = Color::over(fill, m.hover_fill);
    }
    layout::Style s;
    s.size.height = units(look, m.control_height);
    if (spec.min_width) s.min_size.width = units(look, *spec.min_width);
    if (spec.max_width) s.max_size.width = units(look, *spec.max_width);
    s.padding = {10 * look.s, 10 * look.s, 0, 0};
    s.gap = {12 * look.s, 12 * look.s};
    s.align_items = layout::Align::Center;
    // When `min_width` leaves spare room, the label stays at the left edge and the chevron at the
    // right.
    s.justify_content = layout::Distribute::SpaceBetween;
    s.flex_shrink = 0;
    auto node = f.scene.add_node(
        s, Content::box(solid(fill, m.corner_radius * look.s, tessaline::Border{look.s, m.border_color})), children);
    if (!node) return node;
    colour_transition(f, look, *node, key);
    if (spec.disabled) f.scene.set_opacity(*node, 0.4f);
    f.add_interactive(key, *node, clickable(std::move(message), spec.disabled));
    f.search_words.emplace_back(*node, spec.label);
    // The choices are used here only as search words, so a search for one of them leads to this
    // button even while its menu is closed. Opening the menu is the business of whoever receives
    // `message`.
    for (const std::string& choice : spec.choices) f.search_words.emplace_back(*node, choice);
    return node;
}

float snap(const SliderSpec& spec, float v) {
    // Written as a negation so that a step that is not a number also lands here, along with zero
    // and negative steps, and never reaches the division. The inner max keeps the upper bound from
    // falling below the lower one, which std::clamp requires.
    if (!(spec.step > 0)) return std::clamp(v, spec.min, std::max(spec.min, spec.max));
    const float snapped = spec.min + std::round((v - spec.min) / spec.step) * spec.step;
    // Rounding can overshoot the range, so the clamp comes last. With 10..98 in steps of 5, 97
    // snaps to 95, while 98 rounds up to 100 and is brought back to 98.
    return std::clamp(snapped, spec.min, std::max(spec.min, spec.max));
}

float fraction(const SliderSpec& spec) {
    // An empty or reversed range would divide by zero or flip the sign, so the knob rests at the
    // left end instead.
    if (spec.max <= spec.min) return 0;
    return std::clamp((spec.value - spec.min) / (spec.max - spec.min), 0.0f, 1.0f);
}

std::int64_t whole(float v) {
    if (std::isnan(v)) return 0;
    // The clamp comes before the cast because converting a float outside the integer's range is
    // undefined. It would let a NaN through, hence the separate test above.
    return static_cast<std::int64_t>(std::round(std::clamp(v, -9.0e15f, 9.0e15f)));
}

std::optional<ui::Message> slider_key(const SliderSpec& spec, const ui::KeyInput& key, const WholeMessage& make) {
    float v = 0;
    switch (key.key.code) {
        case ui::Key::Left:
        case ui::Key::Down: v = spec.value - spec.step; break;
        case ui::Key::Right:
        case ui::Key::Up: v = spec.value + spec.step; break;
        case ui::Key::Home: v = spec.min; break;
        case ui::Key::End: v = spec.max; break;
        default: return std::nullopt;
    }
    // All keys share one snap, so a value off the grid returns to it: from 52 with minimum 50 and
    // step 5, Right gives 57, which becomes 55. Right at the maximum snaps back to the current
    // value and sends nothing.
    v = snap(spec, v);
    if (v == spec.value) return std::nullopt;
    return make(whole(v));
}

std::optional<ui::Message> slider_drag(const SliderSpec& spec, float x, const WholeMessage& make) {
    // Clamping `x` holds the slider at its end while the pointer is dragged beyond it. For 50..150
    // in steps of 5, 0.33 gives 83, which snaps to 85; further movement within the same step sends
    // nothing once the frame carries 85.
    const float v = snap(spec, (spec.max - spec.min) * std::clamp(x, 0.0f, 1.0f) + spec.min);
    if (v == spec.value) return std::nullopt;
    return make(whole(v));
}

Result<NodeId> slider(ui::FrameScene& f, const Look& look, const SliderSpec& spec, std::string_view id,
                      WholeMessage make) {
    const auto& m = look.m;
    const float s = look.s;
    // Track width, knob size and track height, in units. The knob's left edge travels only w - k =
    // 124 units, so the knob never leaves the track.
    const float w = 140, k = 16, h = 4;
    const float fr = fraction(spec);
    const ui::WidgetKey key = f.key(id);
    const WidgetState st = WidgetState::of(f.interaction(), key);
    const auto absolute = [&](float left, float top, float width, float height) {
        layout::Style a;
        a.position = layout::Position::Absolute;
        a.inset.left = units(look, left);
        a.inset.top = units(look, top);
        a.size = {units(look, width), units(look, height)};
        return a;
    };
    auto track = f.scene.add_node(absolute(0, (k - h) / 2, w, h), Content::box(solid(m.control_fill, h / 2 * s)), {});
    if (!track) return track;
    // The filled part ends under the knob's centre: at a fraction of 0.5 the knob starts at 62 and
    // the fill is 8 + 62 = 70 wide.
    auto filled = f.scene.add_node(absolute(0, (k - h) / 2, k / 2 + fr * (w - k), h),
                                   Content::box(solid(m.accent_color, 2 * s)), {});
    if (!filled) return filled;
    auto knob = f.scene.add_node(absolute(fr * (w - k), 0, k, k), Content::box(solid(m.knob_fill, k / 2 * s)), {});
    if (!knob) return knob;
    tessaline::Shadow shadow;
    shadow.offset_y = s;
    shadow.blur = 2 * s;
    shadow.color = m.shadow_color;
    f.scene.set_shadows(*knob, {shadow});
    std::vector<NodeId> knob_children;
    if (auto r = ring_if(f, look, st.focus_visible, k / 2 * s, knob_children); !r) return veltrana::base::err(r.error());
    // The knob already exists at this point, so the ring is attached to it afterwards instead of
    // being passed at creation.
    for (NodeId ring : knob_children) {
        if (auto added = f.scene.add_child(*knob, ring); !added) return veltrana::base::err(added.error());
    }
    layout::Style ss;
    ss.size = {units(look, w), units(look, k)};
    ss.flex_shrink = 0;
    auto node = f.scene.add_node(ss, Content::none(), {*track, *filled, *knob});
    if (!node) return node;
    ui::Interactive r;
    r.focusable = true;
    r.disabled = spec.disabled;
    r.cursor = ui::CursorKind::Hand;
    // Both handlers run after this function has returned, so they hold their own copies of `spec`
    // and `make`; capturing the references would leave them dangling. They compare against the
    // value of the frame that built them.
    r.key_handler = [spec, make](const ui::KeyInput& input) { return slider_key(spec, input, make); };
    r.drag_handler = [spec, make](float x) { return slider_drag(spec, x, make); };
    f.add_interactive(key, *node, std::move(r));
    std::vector<NodeId> items{*node};
    if (!spec.value_text.empty()) {
        auto value = text(f, look, spec.value_text, m.font_size - 1, 500, m.text_color);
        if (!value) return value;
        layout::Style vs;
        // The minimum width keeps the slider from shifting as the text grows from "5%" to "100%",
        // as long as it fits in 40 units.
        vs.min_size.width = units(look, 40);
        auto box = f.scene.add_node(vs, Content::none(), {*value});
        if (!box) return box;
        items.push_back(*box);
    }
    auto control = gap_row(f, look, 10, items);
    if (!control) return control;
    // Dimming is set on the outer row so that it takes in the value text, while input stays on the
    // slider node alone.
    if (spec.disabled) f.scene.set_opacity(*control, 0.4f);
    return control;
}

ui::Handler<const ui::KeyInput&> key_capture(ui::Message stop,
                                             std::function<ui::Message(const ui::KeyInput&)> capture) {
    return [stop = std::move(stop), capture = std::move(capture)](const ui::KeyInput& input) -> std::optional<ui::Message> {
        // Only the key code is compared, so Escape with modifiers also stops and can never be
        // recorded. The closure returns a copy of `stop`, which lets the same handler fire more
        // than once.
        if (input.key.code == ui::Key::Escape) return stop;
        return capture(input);
    };
}

Result<NodeId> switch_row(ui::FrameScene& f, const Look& look, std::string title, std::optional<std::string> info,
                          std::string_view config_key, bool checked, bool disabled, ui::Message toggle) {
    // The configuration key doubles as the switch's widget id, so two switches for the same key in
    // one frame would share it.
    auto control = tessaline::widgets::switch_control(f, checked, disabled, look.m, config_key, std::move(toggle));
    if (!control) return control;
    RowSpec spec;
    spec.title = std::move(title);
    spec.info = std::move(info);
    spec.control = *control;
    return row(f, look, std::move(spec));
}

// Rounds to the nearest whole percentage instead of truncating: 0.856 gives "86%".
std::string percent_text(float fraction) { return fmt::format("{}%", whole(fraction * 100.0f)); }

Result<NodeId> slider_row(ui::FrameScene& f, const Look& look, std::string title, std::string_view id, float value,
                          float min, float max, bool disabled, WholeMessage make) {
    // `value` is a fraction, but `min`, `max` and the number passed to `make` are percentages:
    // 0.85 becomes 85, and Right sends 90, not 0.9. Rounding here also lets the handlers' equality
    // test compare whole numbers, free of the product's float error.
    const std::int64_t p = whole(value * 100.0f);
    SliderSpec spec{percent_text(value), static_cast<float>(p), min, max, 5, disabled};
    auto control = slider(f, look, spec, id, std::move(make));
    if (!control) return control;
    RowSpec row_spec;
    row_spec.title = std::move(title);
    row_spec.control = *control;
    return row(f, look, std::move(row_spec));
}

Result<NodeId> segments(ui::FrameScene& f, const Look& look, std::string_view id, std::vector<std::string> labels,
                        std::size_t current, std::vector<ui::Message> messages, bool disabled) {
    // `labels` and `messages` are matched by position, so they need the same length and order;
    // choice_segments gets this by building both from one option list.
    tessaline::widgets::SegmentedOptions options{std::move(labels), current, disabled};
    return tessaline::widgets::segmented(f, options, look.m, id, std::move(messages));
}

}  // namespace veltrana::settings_ui::parts::controls
