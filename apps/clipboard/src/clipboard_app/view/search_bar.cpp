#include "clipboard_app/view/search_bar.hpp"

#include <algorithm>

#include "clipboard_app/text.hpp"
#include "clipboard_app/view/panel_parts.hpp"
#include "tessaline/widgets/text_field/text_field.hpp"

namespace veltrana::clipboard_app::view {

namespace ui = tessaline::ui;
namespace layout = tessaline::layout;
namespace parts = tessaline::widgets::parts;
namespace text_field = tessaline::text_field;
using tessaline::Color;
using tessaline::Content;
using tessaline::NodeId;
using tessaline::Result;
using tessaline::widgets::UiMetrics;
using clipboard::store::KindFilter;

namespace {

layout::Dimension len(float v) { return layout::Dimension::length(v); }

constexpr float widest_field = 280, narrowest_field = 120;
constexpr float bar_gap = 10, chip_gap = 6, chip_padding = 12;

// How the bar's row fits `room` pixels: the field's width in units, and
// whether the chips need a line of their own even with the field at its
// narrowest (the field then shares its line with the devices button and
// the paused note, when there are).
struct Fit {
    float field_width = widest_field;
    bool two_lines = false;
};
Fit fit(tessaline::Fonts* fonts, const UiMetrics& m, float room, const std::vector<std::string>& filters,
        const std::string& devices, const std::string& paused) {
    Fit out;
    if (!fonts) return out;
    const float s = m.scale;
    const auto measure = [&](const std::string& label, float size, std::uint16_t weight) {
        return fonts->measure(label, text_style(m, size, weight, m.text_color)).width;
    };
    float chips = chip_gap * s * static_cast<float>(filters.size() - 1);
    for (const std::string& label : filters) chips += measure(label, m.font_size, 400) + 2 * chip_padding * s;
    // What shares the field's line, each with its gap; a little slack.
    float others = 2 * s;
    if (!devices.empty()) others += panel_button_width(measure(devices, panel_button_size, 500), m) + bar_gap * s;
    if (!paused.empty()) others += measure(paused, m.info_text_size, 400) + bar_gap * s;
    const float field = (room - chips - bar_gap * s - others) / s;
    out.two_lines = field < narrowest_field;
    out.field_width = std::clamp(out.two_lines ? (room - others) / s : field, narrowest_field, widest_field);
    return out;
}

// One chip of the kind filter: the accent when it is the filter shown,
// else the state of its key decides.
Result<NodeId> chip(ui::FrameScene& f, const UiMetrics& m, const Palette& colours, KindFilter value, std::string label,
                    bool selected) {
    const float s = m.scale;
    const ui::WidgetKey key = filter_key(value);
    const tessaline::widgets::WidgetState state = tessaline::widgets::WidgetState::of(f.interaction(), key);
    Color fill = colours.button, text = colours.text;
    std::optional<tessaline::Border> border = tessaline::Border{1 * s, colours.border};
    if (selected) {
        fill = colours.accent;
        text = colours.on_accent;
        border.reset();
    } else if (state.pressed) {
        fill = colours.fill_subtle;
        text = colours.text_secondary;
    } else if (state.hovered || state.focus_visible) {
        fill = colours.fill_strong;
    }
    TRY_NODE(label_node, parts::text(f, m, std::move(label), m.font_size, 400, text));
    layout::Style style;
    style.size.height = len(m.control_height * s);
    style.padding = {chip_padding * s, chip_padding * s, 0, 0};
    style.align_items = layout::Align::Center;
    style.flex_shrink = 0;
    auto box = parts::fill(fill, m.corner_radius * s);
    box.border = border;
    TRY_NODE(node, f.scene.add_node(style, Content::box(box), {*label_node}));
    parts::state_transition(f, *node, key, m.state_transition);
    ui::Interactive press;
    // Again on the chip shown: the list is searched anew and starts over.
    press.click = to_app(message::SetFilter{value});
    press.focusable = true;
    press.cursor = ui::CursorKind::Hand;
    f.add_interactive(key, *node, std::move(press));
    return node;
}

}  // namespace

ui::WidgetKey filter_key(KindFilter filter) {
    return ui::key::Builder(0).text("filter").number(static_cast<std::uint64_t>(filter)).finish();
}

Result<SearchBar> search_bar(ui::FrameScene& f, const UiMetrics& m, const SearchBarInput& in) {
    const float s = m.scale;
    const App& app = in.app;
    const std::vector<std::string> labels{text("filter.all"), text("filter.text"), text("filter.code"),
                                          text("filter.image"), text("filter.files")};
    const Fit fitted = in.side ? Fit{} : fit(in.fonts, m, in.room, labels, in.sync_running ? text("devices.button") : "",
                                             app.paused() ? text("panel.paused") : "");

    text_field::TextFieldOptions o;
    o.state = &in.search;
    o.rows = 1;
    o.filled = true;
    o.autofocus = true;
    o.placeholder = text("panel.search");
    // No submit: the field would send it on losing the focus too (a click
    // on a filter chip would paste); Enter reaches the root.
    auto field = text_field::text_field(f, o, m, "search", std::nullopt, std::nullopt, to_app(message::HidePanel{}),
                                        edits(ViewMessage::Kind::SearchEdit));
    if (!field) return veltrana::base::err(field.error());
    layout::Style wrapper;
    wrapper.flex_direction = layout::FlexDirection::Column;
    // Along a side as wide as the bar, across a top or bottom panel of the
    // width that fits.
    if (in.side) wrapper.align_self = layout::Align::Stretch;
    else wrapper.size.width = len(fitted.field_width * s);
    wrapper.flex_shrink = 1;
    auto field_box = f.scene.add_node(wrapper, Content::none(), {*field});
    if (!field_box) return veltrana::base::err(field_box.error());

    std::vector<NodeId> chips;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const auto value = static_cast<KindFilter>(i);
        auto node = chip(f, m, in.colours, value, labels[i], app.filter() == value);
        if (!node) return veltrana::base::err(node.error());
        chips.push_back(*node);
    }
    layout::Style chip_row;
    chip_row.gap = {chip_gap * s, chip_gap * s};
    chip_row.align_items = layout::Align::Center;
    chip_row.flex_shrink = 0;
    auto chips_node = f.scene.add_node(chip_row, Content::none(), chips);
    if (!chips_node) return veltrana::base::err(chips_node.error());

    // The devices page is reached from here only while sync runs.
    std::vector<NodeId> rest;
    if (in.sync_running) {
        auto devices = panel_button(f, m, "open-devices", text("devices.button"), to_app(message::OpenDevices{}), false);
        if (!devices) return veltrana::base::err(devices.error());
        rest.push_back(*devices);
    }
    if (app.paused()) {
        auto paused = parts::text(f, m, text("panel.paused"), m.info_text_size, 400, m.muted_text_color);
        if (!paused) return veltrana::base::err(paused.error());
        rest.push_back(*paused);
    }

    layout::Style bar;
    bar.gap = {bar_gap * s, bar_gap * s};
    bar.align_items = layout::Align::Center;
    bar.justify_content = layout::Distribute::Center;
    bar.flex_direction = in.side ? layout::FlexDirection::Column : layout::FlexDirection::Row;
    bar.flex_shrink = 0;
    std::vector<NodeId> children{*field_box, *chips_node};
    if (fitted.two_lines) {
        // The field and the rest on the first line, the chips below.
        std::vector<NodeId> first{*field_box};
        first.insert(first.end(), rest.begin(), rest.end());
        auto first_line = f.scene.add_node(bar, Content::none(), first);
        if (!first_line) return veltrana::base::err(first_line.error());
        bar.flex_direction = layout::FlexDirection::Column;
        children = {*first_line, *chips_node};
    } else {
        children.insert(children.end(), rest.begin(), rest.end());
    }
    auto node = f.scene.add_node(bar, Content::none(), children);
    if (!node) return veltrana::base::err(node.error());
    return SearchBar{*node, fitted.two_lines};
}

}  // namespace veltrana::clipboard_app::view
