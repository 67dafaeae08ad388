/*
 * Builds the pieces of a settings page as nodes in the frame's scene, up to a whole row with
 * title, notes, controls and a search highlight. Small helpers add one node and return its id; row
 * joins such ids into containers from the inside out, since a container needs its children's ids
 * when it is added. Sizes and gaps come in unscaled and are multiplied by the look's scale on the
 * way into the scene. A failed step returns its error at once, so a row is registered for search
 * and interaction only after its outer node exists.
 */
#include "veltrana-settings-ui/parts/rows.hpp"

#include <cmath>

#include "tessaline/widgets/tips.hpp"

namespace veltrana::settings_ui::parts {

namespace layout = tessaline::layout;
using tessaline::BoxContent;
using tessaline::Content;
using tessaline::TextStyle;

namespace {

// size is unscaled and multiplied here, while line_height is used as given, so callers must pass
// it already scaled.
TextStyle text_style(const Look& look, float size, std::uint16_t weight, Color color, float line_height) {
    TextStyle style;
    style.size = size * look.s;
    style.point_size = size;
    style.line_height = line_height;
    style.color = color;
    style.weight = weight;
    style.family = look.m.family;
    style.style = look.m.style;
    return style;
}

}  // namespace

// radius goes in untouched, so callers multiply it by the scale themselves.
BoxContent solid(Color c, float radius, std::optional<tessaline::Border> border) {
    BoxContent box;
    box.fill.value = tessaline::Fill::Solid{c};
    box.radius = radius;
    box.border = border;
    return box;
}

layout::Dimension units(const Look& look, float n) { return layout::Dimension::length(n * look.s); }

Result<NodeId> text(ui::FrameScene& f, const Look& look, std::string text, float size, std::uint16_t weight,
                    Color color) {
    // Keeps the metrics' ratio of line to font, rounded before scaling: with a line height of 20
    // for font size 14, size 13 gives 18.57, so 19, and 28.5 at scale 1.5.
    const float line = std::round(size * look.m.line_height / look.m.font_size) * look.s;
    layout::Style s;
    // A label on one line keeps its full width when space runs short; its neighbours have to give
    // way.
    s.flex_shrink = 0;
    return f.scene.add_node(s, Content::text(std::move(text), text_style(look, size, weight, color, line)), {});
}

Result<NodeId> wrapping_text(ui::FrameScene& f, const Look& look, std::string text, float size, std::uint16_t weight,
                             Color color) {
    const float line = std::round(size * look.m.line_height / look.m.font_size) * look.s;
    TextStyle style = text_style(look, size, weight, color, line);
    style.wrap = true;
    layout::Style s;
    // A flex item is by default not squeezed below its content's minimum width; a minimum of zero
    // lets the column narrow and the text wrap inside it.
    s.min_size.width = layout::Dimension::length(0);
    return f.scene.add_node(s, Content::text(std::move(text), style), {});
}

Result<NodeId> info_text(ui::FrameScene& f, const Look& look, std::string text, std::optional<Color> color) {
    const float size = look.m.info_text_size;
    // Looser lines than wrapping_text, and rounded after scaling rather than before: size 12 at
    // scale 1.5 gives 1.6 * 12 * 1.5 = 28.8, so 29. Without a given color the muted one is used.
    TextStyle style =
        text_style(look, size, 400, color.value_or(look.m.muted_text_color), std::round(1.6f * size * look.s));
    style.wrap = true;
    layout::Style s;
    s.min_size.width = layout::Dimension::length(0);
    return f.scene.add_node(s, Content::text(std::move(text), style), {});
}

Result<NodeId> indicator(ui::FrameScene& f, const Look& look, float radius) {
    return tessaline::widgets::parts::focus_ring(f, look.m, radius);
}

// picture must not be null, as its size is read straight away, before the pointer is moved into
// the fill.
Result<NodeId> emblem(ui::FrameScene& f, const Look& look, std::shared_ptr<const tessaline::SvgImage> picture,
                      float height) {
    const tessaline::Size size = picture->size();
    // The width follows the picture's proportions: 120 by 40 shown at height 20 becomes 60 wide. A
    // picture without height gets width 0 instead of a division by zero.
    const float width = size.height > 0 ? height * size.width / size.height : 0;
    layout::Style s;
    s.size = {units(look, width), units(look, height)};
    s.flex_shrink = 0;
    tessaline::BoxContent box;
    box.fill.value = tessaline::Fill::Svg{std::move(picture), false, 1, {}};
    return f.scene.add_node(s, Content::box(std::move(box)), {});
}

Result<NodeId> search_spot(ui::FrameScene& f, const Look& look, ui::WidgetKey key, float v, float h) {
    layout::Style s;
    s.position = layout::Position::Absolute;
    // The distances are negated, so a positive one reaches past the parent's edge and a negative
    // one stays inside it. The row's v of -2 and h of 8 give a spot 8 units wider on each side and
    // 2 units short at top and bottom.
    s.inset = {units(look, -h), units(look, -h), units(look, -v), units(look, -v)};
    Color fill = look.m.selection_color;
    // The node is added even when this key is not highlighted, with the same color at alpha 0, so
    // the transition changes only the opacity and has something to fade from and to.
    if (f.interaction().highlight != key) fill = Color::rgba(fill.red(), fill.green(), fill.blue(), 0);
    auto node = f.scene.add_node(s, Content::box(solid(fill, look.m.corner_radius * look.s)), {});
    if (!node) return node;
    // The id comes from the key and not from the node, which ties the fade to the row itself.
    f.scene.set_transition(*node, ui::key::transition_id(ui::key::derive(key, "spot")),
                           tessaline::Duration::from_millis(700), tessaline::Easing::linear());
    return node;
}

// Depends only on the frame's seed and the title, so two rows with the same title under one seed
// share a key, and with it highlight and interaction.
ui::WidgetKey row_key(const ui::FrameScene& f, std::string_view title) { return ui::key::derive(f.seed, "row", title); }

Result<NodeId> row(ui::FrameScene& f, const Look& look, RowSpec spec) {
    const ui::WidgetKey key = row_key(f, spec.title);
    auto spot = search_spot(f, look, key, -2, 8);
    if (!spot) return spot;
    auto title = text(f, look, spec.title, look.m.font_size, 500, look.m.text_color);
    if (!title) return title;
    // Each addition wraps the line so far in a new gap_row: with both a tip and a badge the
    // nesting is ((title, tip), badge).
    NodeId title_line = *title;
    if (spec.tip) {
        // A row without its own tip click links to its documentation when the
        // frame's hook knows the title; the tip then says a click opens it.
        std::optional<tessaline::widgets::TipAction> action;
        if (spec.tip_message) {
            action = tessaline::widgets::TipAction{*spec.tip_message, {}};
        } else if (f.docs.link) {
            if (auto link = f.docs.link(spec.title)) action = tessaline::widgets::TipAction{std::move(*link), f.docs.hint};
        }
        auto tip = tessaline::widgets::info_tip(f, look.m, "info", spec.title, *spec.tip, std::move(action));
        if (!tip) return tip;
        auto line = gap_row(f, look, 6, {title_line, *tip});
        if (!line) return line;
        title_line = *line;
    }
    if (spec.badge) {
        auto label = text(f, look, *spec.badge, look.m.info_text_size - 1, 500, look.m.muted_text_color);
        if (!label) return label;
        layout::Style pill;
        pill.padding = {6 * look.s, 6 * look.s, 1 * look.s, 1 * look.s};
        pill.align_items = layout::Align::Center;
        pill.flex_shrink = 0;
        auto badge = f.scene.add_node(pill, Content::box(solid(look.m.control_fill, look.m.corner_radius * 0.5f * look.s)),
                                      {*label});
        if (!badge) return badge;
        auto line = gap_row(f, look, 8, {title_line, *badge});
        if (!line) return line;
        title_line = *line;
    }
    std::vector<NodeId> title_items{title_line};
    if (spec.info) {
        const float size = look.m.info_text_size;
        TextStyle style = text_style(look, size, 400, look.m.muted_text_color,
                                     std::round(size * look.m.line_height / look.m.font_size) * look.s);
        style.wrap = true;
        layout::Style s;
        s.min_size.width = layout::Dimension::length(0);
        // The text is copied, not moved, because spec.info is read again below as the row's search
        // description.
        auto info = f.scene.add_node(s, Content::text(*spec.info, style), {});
        if (!info) return info;
        title_items.push_back(*info);
    }
    if (spec.under_info) title_items.push_back(*spec.under_info);
    layout::Style title_style;
    title_style.flex_direction = layout::FlexDirection::Column;
    title_style.gap = {2 * look.s, 2 * look.s};
    // Together with the shrink factor below, this makes the title side yield when the row is
    // narrow, while the control column keeps its width.
    title_style.min_size.width = layout::Dimension::length(0);
    title_style.flex_shrink = 1;
    auto title_column = f.scene.add_node(title_style, Content::none(), title_items);
    if (!title_column) return title_column;

    // The nodes that belong to this row, passed along at registration. Absent optional parts are
    // skipped, so the list may be empty.
    std::vector<NodeId> scope;
    for (const auto& n : {spec.below, spec.control, spec.under_info}) {
        if (n) scope.push_back(*n);
    }
    scope.insert(scope.end(), spec.extra_controls.begin(), spec.extra_controls.end());

    Result<NodeId> outer = NodeId{};
    if (spec.stacked) {
        // The spot comes first so that the siblings after it are drawn over it. Being absolutely
        // positioned, it takes no room and no gap in the column.
        std::vector<NodeId> items{*spot, *title_column};
        if (spec.control) items.push_back(*spec.control);
        items.insert(items.end(), spec.extra_controls.begin(), spec.extra_controls.end());
        layout::Style s;
        s.flex_direction = layout::FlexDirection::Column;
        s.padding = {0, 0, 12 * look.s, 12 * look.s};
        s.gap = {10 * look.s, 10 * look.s};
        outer = f.scene.add_node(s, Content::none(), items);
    } else {
        std::vector<NodeId> controls;
        if (spec.control) controls.push_back(*spec.control);
        controls.insert(controls.end(), spec.extra_controls.begin(), spec.extra_controls.end());
        layout::Style cs;
        cs.flex_direction = layout::FlexDirection::Column;
        cs.gap = {8 * look.s, 8 * look.s};
        cs.align_items = layout::Align::End;
        cs.flex_shrink = 0;
        // Added even when there are no controls, so the line has the same two parts in each case.
        auto control_column = f.scene.add_node(cs, Content::none(), controls);
        if (!control_column) return control_column;
        layout::Style line;
        line.gap = {16 * look.s, 16 * look.s};
        line.align_items = layout::Align::Center;
        // The spot does not count as a flex item, so the free space falls between the title on one
        // side and the controls on the other.
        line.justify_content = layout::Distribute::SpaceBetween;
        if (!spec.below) {
            // The extra 20 matches the padding of 10 above and below: with a control height of 32
            // the row is at least 52 tall and the control fits exactly.
            line.min_size.height = units(look, look.m.control_height + 20);
            line.padding = {0, 0, 10 * look.s, 10 * look.s};
            outer = f.scene.add_node(line, Content::none(), {*spot, *title_column, *control_column});
        } else {
            // Here the padding sits on the outer column, so the line needs only the control's
            // height. The spot moves to the outer column as well, which makes the highlight cover
            // the part below too.
            line.min_size.height = units(look, look.m.control_height);
            auto first = f.scene.add_node(line, Content::none(), {*title_column, *control_column});
            if (!first) return first;
            layout::Style s;
            s.flex_direction = layout::FlexDirection::Column;
            s.padding = {0, 0, 10 * look.s, 10 * look.s};
            s.gap = {10 * look.s, 10 * look.s};
            outer = f.scene.add_node(s, Content::none(), {*spot, *first, *spec.below});
        }
    }
    if (!outer) return outer;
    // The search matches the info line too, else the tip's text.
    std::optional<std::string> described = spec.info ? spec.info : spec.tip;
    f.register_element(*outer, spec.title, std::move(described), scope, std::move(spec.search_words));
    // The same key that search_spot compares with the highlight, so both refer to this row.
    f.add_interactive(key, *outer, ui::Interactive{});
    return outer;
}

// Takes the gap unscaled and centres the children across the line, so a small badge sits level
// with a taller title.
Result<NodeId> gap_row(ui::FrameScene& f, const Look& look, float gap, const std::vector<NodeId>& children) {
    layout::Style s;
    s.gap = {gap * look.s, gap * look.s};
    s.align_items = layout::Align::Center;
    return f.scene.add_node(s, Content::none(), children);
}

Result<NodeId> column(ui::FrameScene& f, const Look& look, float gap, const std::vector<NodeId>& children) {
    layout::Style s;
    s.flex_direction = layout::FlexDirection::Column;
    s.gap = {gap * look.s, gap * look.s};
    return f.scene.add_node(s, Content::none(), children);
}

}  // namespace veltrana::settings_ui::parts
