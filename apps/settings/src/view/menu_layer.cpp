#include "view/menu_layer.hpp"

#include "tessaline/interact/interaction.hpp"
#include "view/choice_menus.hpp"
#include "view/icons/pen.hpp"
#include "view/parts/rows.hpp"
#include "view/parts/scroll.hpp"

namespace veltrana::settings::view {

namespace layout = tessaline::layout;
using parts::NodeId;
using parts::Result;
using tessaline::Color;
using tessaline::Content;

namespace {

Result<NodeId> option_row(ui::FrameScene& f, const Look& look, const menus::ChoiceMenu& menu, std::size_t i) {
    const ui::WidgetKey key = ui::key::derive_indexed(0, "menu", i);
    const bool disabled = menu.disabled == i;
    const auto st = tessaline::widgets::WidgetState::of(f.interaction(), key);
    // The slot is there on every row so the labels line up.
    std::vector<NodeId> mark;
    if (menu.current == i) {
        layout::Style ms;
        ms.size = {parts::units(look, 14), parts::units(look, 14)};
        VIEW_TRY_NODE(check, f.scene.add_node(ms, Content::icon(settings_ui::icons::check_mark(), 14 * look.s, look.m.accent_color), {}));
        mark.push_back(*check);
    }
    layout::Style slot;
    slot.size = {parts::units(look, 14), parts::units(look, 14)};
    slot.flex_shrink = 0;
    VIEW_TRY_NODE(slot_node, f.scene.add_node(slot, Content::none(), mark));
    VIEW_TRY_NODE(label, parts::text(f, look, menu.options[i].label, look.m.font_size, 400, look.m.text_color));
    Color fill = Color::rgba(0, 0, 0, 0);
    if (!disabled && st.pressed) {
        fill = look.m.pressed_fill;
    } else if (!disabled && st.hovered) {
        fill = look.m.hover_fill;
    }
    layout::Style s;
    s.padding = {8 * look.s, 8 * look.s, 5 * look.s, 5 * look.s};
    s.gap = {6 * look.s, 6 * look.s};
    s.align_items = layout::Align::Center;
    s.flex_shrink = 0;
    VIEW_TRY_NODE(row, f.scene.add_node(s, Content::box(parts::solid(fill, 5 * look.s)), {*slot_node, *label}));
    tessaline::widgets::parts::state_transition(f, *row, key, look.m.state_transition);
    ui::Interactive r;
    if (disabled) {
        f.scene.set_opacity(*row, 0.4f);
    } else {
        r.click = to_ui(msg::SetValue{menu.options[i].value, std::string(menu.section), std::string(menu.key)});
        r.cursor = ui::CursorKind::Hand;
    }
    f.add_interactive(key, *row, std::move(r));
    return row;
}

}  // namespace

Result<std::optional<NodeId>> menu_layer(ui::FrameScene& f, const Look& look, const App& app, std::uint32_t width,
                                         std::uint32_t height) {
    if (!app.open_menu) return std::optional<NodeId>{};
    const std::optional<menus::ChoiceMenu> menu = menus::choice_menu(*app.open_menu, app);
    if (!menu) return std::optional<NodeId>{};
    const ui::KeyedNode* anchor = f.interaction().find_entry(f.key(menu->button));
    if (anchor == nullptr) return std::optional<NodeId>{};
    const tessaline::Rect& a = anchor->rect;
    const menus::Placement at = menus::place_menu(a.x, a.y, a.width, a.height, static_cast<float>(width),
                                                  static_cast<float>(height), look.s);

    std::vector<NodeId> rows;
    for (std::size_t i = 0; i < menu->options.size(); ++i) {
        VIEW_TRY_NODE(row, option_row(f, look, *menu, i));
        rows.push_back(*row);
    }
    layout::Style list;
    list.flex_direction = layout::FlexDirection::Column;
    list.padding = {4 * look.s, 4 * look.s, 4 * look.s, 4 * look.s};
    list.flex_shrink = 0;
    VIEW_TRY_NODE(column, f.scene.add_node(list, Content::none(), rows));
    layout::Style area;
    area.max_size.height = layout::Dimension::length(at.max_height);
    area.flex_shrink = 1;
    VIEW_TRY_NODE(scroll, parts::scroll_area(f, look, area, false, ui::key::derive(ui::key::derive(0, "menu"), "scroll"),
                                             *column));

    layout::Style panel;
    panel.position = layout::Position::Absolute;
    panel.inset.left = layout::Dimension::length(at.left);
    if (at.upwards) {
        panel.inset.bottom = layout::Dimension::length(at.offset);
    } else {
        panel.inset.top = layout::Dimension::length(at.offset);
    }
    panel.size.width = layout::Dimension::length(at.width);
    panel.max_size.height = layout::Dimension::length(at.max_height + 2 * look.s);
    panel.flex_direction = layout::FlexDirection::Column;
    tessaline::BoxContent box = parts::solid(look.m.popup_fill, 7 * look.s);
    box.border = tessaline::Border{look.s, look.m.border_color};
    VIEW_TRY_NODE(panel_node, f.scene.add_node(panel, Content::box(std::move(box)), {*scroll}));
    tessaline::Shadow shadow;
    shadow.offset_y = 6 * look.s;
    shadow.blur = 16 * look.s;
    shadow.color = look.m.shadow_color;
    f.scene.set_shadows(*panel_node, {shadow});

    // Above the sidebar and the page: a click anywhere outside the panel
    // only closes the menu.
    layout::Style outside;
    outside.position = layout::Position::Absolute;
    outside.inset = {layout::Dimension::length(0), layout::Dimension::length(0), layout::Dimension::length(0),
                     layout::Dimension::length(0)};
    VIEW_TRY_NODE(layer, f.scene.add_node(outside, Content::none(), {*panel_node}));
    ui::Interactive close;
    close.click = to_ui(msg::CloseMenu{});
    f.add_interactive(ui::key::derive(0, "menu", "outside"), *layer, std::move(close));
    return std::optional<NodeId>{*layer};
}

}  // namespace veltrana::settings::view
