/*
 * Builds a vertical navigation pane: an optional header with toggle and title, then one row per
 * item, all rebuilt from the options for the current frame. The pane itself takes the keyboard
 * focus and the arrow keys, while rows answer clicks only and the toggle has its own focus. Row
 * clicks and keys draw on the same list of select messages, matched to items by index. Nodes are
 * added from the leaves up, and an error from any of them ends the build and is returned.
 */
#include "tessaline/widgets/navigation.hpp"

#include "tessaline/canvas/canvas.hpp"
#include "tessaline/canvas/path.hpp"

namespace tessaline::widgets {
using veltrana::base::err;
namespace {

layout::Dimension len(float v) { return layout::Dimension::length(v); }

Result<NodeId> toggle_button(ui::FrameScene& f, const UiMetrics& m, ui::WidgetKey k, const ui::Message& message) {
    const float s = m.scale;
    const WidgetState st = WidgetState::of(f.interaction(), k);
    // Created once and shared by all toggles in all frames, since the mark holds no per-button
    // data here.
    static const auto mark = std::make_shared<const MenuMark>();
    layout::Style is;
    is.size = {len(16 * s), len(16 * s)};
    is.flex_shrink = 0;
    auto icon = f.scene.add_node(is, Content::icon(mark, 16 * s, m.text_color), {});
    if (!icon) return icon;
    std::vector<NodeId> children{*icon};
    // The ring must join children before the button is added, because add_node receives the
    // finished list.
    if (auto ring = parts::append_focus_ring(f, m, st.focus_visible, m.corner_radius * s, children); !ring)
        return err(ring.error());
    layout::Style bs;
    bs.size = {len(36 * s), len(32 * s)};
    bs.flex_shrink = 0;
    bs.align_items = layout::Align::Center;
    bs.justify_content = layout::Distribute::Center;
    Color fill = st.pressed ? m.pressed_fill : st.hovered ? m.hover_fill : Color::rgba(0, 0, 0, 0);
    auto button = f.scene.add_node(bs, Content::box(parts::fill(fill, m.corner_radius * s)), children);
    if (!button) return button;
    parts::state_transition(f, *button, k, m.state_transition);
    ui::Interactive r;
    r.click = message;
    r.focusable = true;
    f.add_interactive(k, *button, std::move(r));
    return button;
}

}  // namespace

void MenuMark::paint(Canvas& canvas, float x, float y, float size, Color color) const {
    // Three horizontal strokes at a quarter, half and three quarters of the height. At size 16
    // they lie at y + 4, 8 and 12, run from x + 1.92 to x + 14.08 and are 1.44 wide.
    for (float at : {0.25f, 0.5f, 0.75f}) {
        Path::Builder b;
        b.move_to(x + 0.12f * size, y + at * size);
        b.line_to(x + 0.88f * size, y + at * size);
        if (auto p = std::move(b).finish()) canvas.stroke_path_round(*p, 0.09f * size, color);
    }
}

// The handler owns the messages and a copy of the selection, so it answers for the frame it was
// built in and must be rebuilt when the selection changes. An empty result means the key yields no
// message.
ui::Handler<const ui::KeyInput&> navigation_keys(std::vector<ui::Message> select, std::optional<std::size_t> selected) {
    return [select = std::move(select), selected](const ui::KeyInput& k) -> std::optional<ui::Message> {
        const std::size_t n = select.size();
        // The n == 0 test also protects the n - 1 and select[0] accesses below.
        if (n == 0 || k.ctrl || k.alt) return std::nullopt;
        switch (k.key.code) {
            case ui::Key::Up:
                if (!selected) return select[n - 1];
                // The second test covers a selection beyond the message list: with selected 5 and
                // 3 messages, index 4 is refused.
                if (*selected > 0 && *selected - 1 < n) return select[*selected - 1];
                return std::nullopt;
            case ui::Key::Down:
                if (!selected) return select[0];
                if (*selected + 1 < n) return select[*selected + 1];
                return std::nullopt;
            // Without a selection the comparison is false, so Home picks the first entry; when the
            // first is already selected nothing is sent.
            case ui::Key::Home: return selected == 0 ? std::nullopt : std::optional(select[0]);
            case ui::Key::End: return selected == n - 1 ? std::nullopt : std::optional(select[n - 1]);
            default: return std::nullopt;
        }
    };
}

Result<NodeId> navigation_pane(ui::FrameScene& f, const NavigationPaneOptions& o, const UiMetrics& m,
                               std::string_view key_text, NavigationPaneMessages messages) {
    const float s = m.scale;
    const ui::WidgetKey k = f.key(key_text);
    const WidgetState st = WidgetState::of(f.interaction(), k);
    // The collapsed flag counts only when the pane is collapsible, so a fixed pane keeps its full
    // width and labels.
    const bool collapsed = o.collapsible && o.collapsed;
    // An index past the last item is treated as no selection, so code below can compare it with
    // row indices directly.
    const std::optional<std::size_t> selected =
        o.selected && *o.selected < o.items.size() ? o.selected : std::nullopt;
    std::vector<NodeId> column;

    std::vector<NodeId> head;
    if (o.collapsible && messages.toggle) {
        auto b = toggle_button(f, m, ui::key::derive(k, "toggle"), *messages.toggle);
        if (!b) return b;
        head.push_back(*b);
    }
    if (!collapsed && !o.title.empty()) {
        auto t = parts::text(f, m, o.title, m.font_size, 600, m.text_color);
        if (!t) return t;
        head.push_back(*t);
    }
    // A collapsed pane without a toggle has nothing to put here, and then gets no empty header
    // row.
    if (!head.empty()) {
        layout::Style hs;
        hs.gap = {8 * s, 8 * s};
        hs.align_items = layout::Align::Center;
        hs.size.height = len(40 * s);
        hs.padding = {o.collapsible ? 0 : 8 * s, 0, 0, 0};
        auto h = f.scene.add_node(hs, Content::none(), head);
        if (!h) return h;
        column.push_back(*h);
    }

    for (std::size_t i = 0; i < o.items.size(); ++i) {
        const NavigationItem& item = o.items[i];
        // Keys come from the row's position, so a reordered list hands hover and press state to
        // whichever item now holds that index.
        const ui::WidgetKey ik = ui::key::child_at(ui::key::derive(k, "item"), i);
        const WidgetState is = WidgetState::of(f.interaction(), ik);
        const bool current = selected == i;
        const Color colour = current ? m.selected_row_text : m.text_color;
        std::vector<NodeId> children;
        if (current) {
            // Added before the icon and label so that it lies beneath them; covering() takes it
            // out of the row's flow.
            auto h = f.scene.add_node(parts::covering(), Content::box(parts::fill(m.selection_color, m.corner_radius * s)), {});
            if (!h) return h;
            // The id is derived from the pane's key, not the row's, so the highlight keeps one
            // transition identity when another row becomes current. The marker below does the
            // same.
            parts::transition(f, *h, ui::key::derive(k, "selection"), m.motion_transition, m.motion_easing);
            children.push_back(*h);
            auto b = parts::accent_bar(f, m, 9);
            if (!b) return b;
            parts::transition(f, *b, ui::key::derive(k, "marker"), m.motion_transition, m.motion_easing);
            children.push_back(*b);
        }
        if (item.icon) {
            layout::Style ics;
            ics.size = {len(16 * s), len(16 * s)};
            ics.flex_shrink = 0;
            auto icon = f.scene.add_node(ics, Content::icon(item.icon, 16 * s, colour), {});
            if (!icon) return icon;
            children.push_back(*icon);
        }
        // An item without an icon keeps its label even when collapsed, otherwise its row would be
        // blank.
        if (!collapsed || !item.icon) {
            TextStyle ts;
            ts.size = m.font_size * s;
            ts.point_size = m.font_size;
            ts.line_height = m.line_height_for(m.font_size);
            ts.color = colour;
            ts.weight = current ? 600 : 400;
            ts.family = m.family;
            ts.style = m.style;
            ts.ellipsize = true;
            layout::Style ls;
            // A zero minimum width together with shrinking lets a long label give way and be cut
            // with an ellipsis, instead of forcing the row wider.
            ls.min_size.width = len(0);
            ls.flex_shrink = 1;
            auto label = f.scene.add_node(ls, Content::text(item.label, ts), {});
            if (!label) return label;
            children.push_back(*label);
        }
        // Focus belongs to the pane, so its state st is tested here and not the row's; the ring is
        // drawn around the current row.
        if (current && st.focus_visible) {
            if (auto ring = parts::append_focus_ring(f, m, true, m.corner_radius * s, children); !ring)
                return err(ring.error());
        }
        layout::Style rs;
        rs.size.height = len(36 * s);
        rs.padding = {10 * s, 10 * s, 0, 0};
        rs.gap = {12 * s, 12 * s};
        rs.align_items = layout::Align::Center;
        rs.align_self = layout::Align::Stretch;
        rs.flex_shrink = 0;
        Color fill = Color::rgba(0, 0, 0, 0);
        // The current row stays transparent, as its highlight child already supplies the colour.
        if (!current) fill = is.pressed ? m.pressed_fill : is.hovered ? m.hover_fill : fill;
        auto row = f.scene.add_node(rs, Content::box(parts::fill(fill, m.corner_radius * s)), children);
        if (!row) return row;
        parts::state_transition(f, *row, ik, m.state_transition);
        ui::Interactive r;
        // Fewer messages than items is allowed: the remaining rows are drawn but carry no click.
        if (i < messages.select.size()) r.click = messages.select[i];
        f.add_interactive(ik, *row, std::move(r));
        // Registered even while collapsed, so the item's words stay tied to its row when no label
        // is drawn.
        f.search_words.emplace_back(*row, item.label);
        column.push_back(*row);
    }

    layout::Style ps;
    ps.flex_direction = layout::FlexDirection::Column;
    ps.size.width = len((collapsed ? o.collapsed_width : o.width) * s);
    ps.align_self = layout::Align::Stretch;
    ps.flex_shrink = 0;
    // The 6 units of padding leave room inside the clip for the row's focus ring, which reaches 3
    // units beyond the row.
    ps.padding = {6 * s, 6 * s, 6 * s, 6 * s};
    ps.gap = {2 * s, 2 * s};
    auto pane = f.scene.add_node(ps, Content::none(), column);
    if (!pane) return pane;
    f.scene.set_clip(*pane, 0);
    ui::Interactive r;
    r.focusable = true;
    // The messages are moved out here, so this has to follow the loop that copies them into the
    // rows.
    f.add_interactive(k, *pane, std::move(r).on_key(navigation_keys(std::move(messages.select), selected)));
    return pane;
}

}  // namespace tessaline::widgets
