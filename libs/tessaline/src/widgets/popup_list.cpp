/*
 * Builds the panel of a popup list from the inside out: a text leaf, a padded row around it, then
 * a bordered column holding the rows. It returns the panel's id and the row ids, and the first
 * failing node ends the build with its error.
 */
#include "tessaline/widgets/popup_list.hpp"

#include <cmath>

namespace tessaline {
namespace {

using veltrana::base::err;

// Edges are given as left, right, top, bottom, hence each value twice in a row.
layout::Edges<float> around(float horizontal, float vertical) { return {horizontal, horizontal, vertical, vertical}; }

}  // namespace

Result<PopupList> Scene::add_popup_list(const PopupListRequest& request, const PopupListStyle& look) {
    const float s = look.scale;
    TextStyle text;
    text.size = look.size * s;
    text.point_size = look.size;
    // Whole theme pixels first, so rows keep one height at every scale.
    text.line_height = std::round(look.line_height) * s;
    text.color = look.text_color;
    text.gamma = look.gamma;
    text.weight = 400;
    text.family = look.family;
    text.style = look.style;
    // Keeps each item on one line unless its text has line breaks; without wrapping the panel has
    // to fit the text's width.
    text.wrap = false;
    text.decoration = 2;

    layout::Style row_style;
    row_style.padding = around(8 * s, 5 * s);

    PopupList list;
    list.rows.reserve(request.items.size());
    for (std::size_t i = 0; i < request.items.size(); ++i) {
        auto leaf = add_node({}, Content::text(request.items[i], text), {});
        if (!leaf) return err(std::move(leaf).error());
        BoxContent row_box;
        // The selected row is filled only when the request asks for highlighting; other rows keep
        // the default fill.
        if (request.highlight && request.selected == i) row_box.fill.value = Fill::Solid{look.highlight_color};
        // Inside the panel's rounding and border; painting squares a radius
        // that comes out at or below zero.
        row_box.radius = look.radius * s - 2 * s;
        auto row = add_node(row_style, Content::box(std::move(row_box)), {*leaf});
        if (!row) return err(std::move(row).error());
        // Rows are stored in item order, so rows[i] belongs to items[i].
        list.rows.push_back(*row);
    }

    layout::Style panel_style;
    panel_style.flex_direction = layout::FlexDirection::Column;
    // Short items still give a panel at least 120 units wide, and an empty request gives a panel
    // without rows.
    panel_style.min_size.width = layout::Dimension::length(120 * s);
    panel_style.padding = around(4 * s, 4 * s);
    BoxContent panel_box;
    panel_box.fill.value = Fill::Solid{look.background};
    panel_box.radius = look.radius * s;
    panel_box.border = Border{s, look.border_color};
    auto panel = add_node(panel_style, Content::box(std::move(panel_box)), list.rows);
    if (!panel) return err(std::move(panel).error());
    set_shadows(*panel, {Shadow{0, 6 * s, 16 * s, 0, look.shadow_color, false}});
    list.container = *panel;
    return list;
}

}  // namespace tessaline
