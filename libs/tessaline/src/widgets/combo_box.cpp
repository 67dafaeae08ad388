/*
 * Builds a combo box into the frame's scene: a field with the chosen label and a chevron and,
 * while open, a popup list beneath it. The functions hold no selection or open state themselves;
 * both come in through the options, and clicks and keys only send messages back. Field, list and
 * rows derive their keys from one widget key, which ties each to its hover and press state. The
 * first node that fails to build ends the work and its error is returned.
 */
#include "tessaline/widgets/combo_box.hpp"

#include <algorithm>

#include "tessaline/canvas/canvas.hpp"
#include "tessaline/canvas/path.hpp"

namespace tessaline::widgets {
using veltrana::base::err;
namespace {

layout::Dimension len(float v) { return layout::Dimension::length(v); }

// A downward chevron: two strokes meeting below the middle.
class ChevronMark final : public Icon {
public:
    std::string_view name() const override { return "chevron-down"; }
    // Points are fractions of size: at size 10 the strokes run from (1.8, 3.6) through (5, 6.8) to
    // (8.2, 3.6), 1.3 thick. A path that fails to finish draws nothing.
    void paint(Canvas& canvas, float x, float y, float size, Color color) const override {
        Path::Builder b;
        b.move_to(x + 0.18f * size, y + 0.36f * size);
        b.line_to(x + 0.5f * size, y + 0.68f * size);
        b.line_to(x + 0.82f * size, y + 0.36f * size);
        if (auto p = std::move(b).finish()) canvas.stroke_path_round(*p, 0.13f * size, color);
    }
};

// Shared by the shown label, the hidden width probes and the list rows; a probe in another style
// would measure the wrong width. size carries the scale while point_size does not: font size 14 at
// scale 1.5 gives 19.5 and 13.
TextStyle label_style(const UiMetrics& m, Color c) {
    TextStyle t;
    t.size = (m.font_size - 1) * m.scale;
    t.point_size = m.font_size - 1;
    t.line_height = m.line_height_for(m.font_size - 1);
    t.color = c;
    t.weight = 400;
    t.family = m.family;
    t.style = m.style;
    t.ellipsize = true;
    return t;
}

// The open list: one row per label, the current one marked by the
// selection fill and an accent bar at its left edge.
Result<void> drop_down(ui::FrameScene& f, const ComboBoxOptions& o, const UiMetrics& m, ui::WidgetKey k,
                       const ComboBoxMessages& messages) {
    // The list hangs from the rectangle recorded for the box's key. With no entry for that key
    // there is nowhere to place it, so the list is left out and the call still succeeds.
    const ui::KeyedNode* at = f.interaction().find_entry(k);
    if (!at) return {};
    const float s = m.scale;
    std::vector<NodeId> rows;
    for (std::size_t i = 0; i < o.labels.size(); ++i) {
        const ui::WidgetKey rk = ui::key::child_at(ui::key::derive(k, "item"), i);
        const WidgetState rs = WidgetState::of(f.interaction(), rk);
        const bool current = o.current && *o.current == i;
        std::vector<NodeId> children;
        if (current) {
            auto b = parts::accent_bar(f, m, 7);
            if (!b) return err(b.error());
            children.push_back(*b);
        }
        auto text = f.scene.add_node({}, Content::text(o.labels[i], label_style(m, current ? m.selected_row_text
                                                                                             : m.text_color)),
                                     {});
        if (!text) return err(text.error());
        children.push_back(*text);
        layout::Style row;
        row.size.height = len(m.control_height * s);
        row.padding = {12 * s, 12 * s, 0, 0};
        row.align_items = layout::Align::Center;
        row.align_self = layout::Align::Stretch;
        Color fill = current ? m.selection_color : Color::rgba(0, 0, 0, 0);
        // The press or hover tint is laid over the row's own fill, so the current row keeps its
        // selection colour underneath. Pressed wins when both hold.
        if (rs.pressed) fill = Color::over(fill, m.pressed_fill);
        else if (rs.hovered) fill = Color::over(fill, m.hover_fill);
        auto r = f.scene.add_node(row, Content::box(parts::fill(fill, (m.corner_radius - 2) * s)), children);
        if (!r) return err(r.error());
        parts::state_transition(f, *r, rk, m.state_transition);
        ui::Interactive ri;
        // A label without a matching message still gets a row that tracks hover and press, but a
        // click on it sends nothing.
        if (i < messages.choose.size()) ri.click = messages.choose[i];
        f.add_interactive(rk, *r, std::move(ri));
        rows.push_back(*r);
    }
    layout::Style column;
    column.flex_direction = layout::FlexDirection::Column;
    // The panel pads 4 * s on each side, so the column gives up 8 * s to end level with the box:
    // for a box 200 wide at scale 1, 192 + 8 = 200. Longer labels may widen it, and the floor of 0
    // covers a very narrow box.
    column.min_size.width = len(std::max(0.0f, at->rect.width - 8 * s));
    auto col = f.scene.add_node(column, Content::none(), rows);
    if (!col) return err(col.error());
    Shadow shadow;
    shadow.offset_y = 6 * s;
    shadow.blur = 16 * s;
    shadow.color = m.shadow_color;
    auto panel = parts::popup(f, m, at->rect.x, at->rect.y + at->rect.height + 4 * s, {4 * s, 4 * s, 4 * s, 4 * s},
                              std::nullopt, shadow, {*col});
    if (!panel) return err(panel.error());
    // Presses inside the panel but between rows land on the list, not the page.
    f.add_interactive(ui::key::derive(k, "list"), *panel, {});
    return {};
}

}  // namespace

// Maps keys to messages from a snapshot of the selection and open state, so the handler has to be
// built anew when either changes. Arrows stop at the ends: with three rows and row 2 current, Down
// finds 3 < 3 false and gives nothing. With no selection, Down picks row 0 and Up does nothing.
ui::Handler<const ui::KeyInput&> combo_box_keys(const ComboBoxMessages& messages, std::optional<std::size_t> current,
                                                bool open) {
    return [messages, current, open](const ui::KeyInput& k) -> std::optional<ui::Message> {
        const std::size_t n = std::min(messages.choose.size(), std::size_t{SIZE_MAX});
        // Tested ahead of the switch, where a plain Down would move the selection instead.
        if (k.key.code == ui::Key::Down && k.alt) return messages.toggle;
        switch (k.key.code) {
            case ui::Key::Enter:
            case ui::Key::Space: return messages.toggle;
            case ui::Key::Escape: return open ? std::optional(messages.close) : std::nullopt;
            case ui::Key::Up:
                // The test for > 0 comes first because the index is unsigned and 0 - 1 would wrap
                // round to a huge number.
                if (current && *current > 0 && *current - 1 < n) return messages.choose[*current - 1];
                return std::nullopt;
            case ui::Key::Down:
                if (!current && n > 0) return messages.choose[0];
                if (current && *current + 1 < n) return messages.choose[*current + 1];
                return std::nullopt;
            case ui::Key::Home:
                // An empty optional compares unequal to any number, so Home and End also work when
                // nothing is selected yet.
                if (n > 0 && current != 0) return messages.choose[0];
                return std::nullopt;
            case ui::Key::End:
                if (n > 0 && current != n - 1) return messages.choose[n - 1];
                return std::nullopt;
            default: return std::nullopt;
        }
    };
}

namespace {

// The texts the box must be wide enough for, each once.
std::vector<const std::string*> width_labels(const ComboBoxOptions& o) {
    std::vector<const std::string*> out;
    auto add = [&](const std::string& text) {
        if (text.empty()) return;
        for (const std::string* seen : out) {
            if (*seen == text) return;
        }
        // The address kept is that of the caller's string, so add must be given strings that live
        // in the options, not temporaries, and the result must not outlive them.
        out.push_back(&text);
    };
    for (const std::string& l : o.labels) add(l);
    add(o.placeholder);
    return out;
}

}  // namespace

Result<NodeId> combo_box(ui::FrameScene& f, const ComboBoxOptions& o, const UiMetrics& m, std::string_view key_text,
                         ComboBoxMessages messages) {
    const float s = m.scale;
    const ui::WidgetKey k = f.key(key_text);
    const WidgetState st = WidgetState::of(f.interaction(), k);
    // An index past the last label counts as no choice, which shows the placeholder and keeps the
    // lookup below in range.
    const bool chosen = o.current && *o.current < o.labels.size();
    const bool open = o.open && !o.disabled;
    std::string shown = chosen ? o.labels[*o.current] : o.placeholder;
    layout::Style ls;
    // A zero minimum lets the label shrink below its text width, so a long one is cut with an
    // ellipsis instead of pushing the chevron out.
    ls.min_size.width = len(0);
    ls.flex_shrink = 1;
    auto shown_label = f.scene.add_node(ls, Content::text(std::move(shown), label_style(m, chosen ? m.text_color
                                                                                                : m.muted_text_color)),
                                        {});
    if (!shown_label) return shown_label;
    // The box keeps one width whichever label it shows: every label and the
    // placeholder are laid out under the shown one, zero high and unseen, so
    // the layout measures the longest with the real fonts.
    std::vector<NodeId> stacked{*shown_label};
    layout::Style ps;
    ps.size.height = len(0);
    ps.flex_shrink = 0;
    for (const std::string* l : width_labels(o)) {
        auto probe = f.scene.add_node(ps, Content::text(*l, label_style(m, m.text_color)), {});
        if (!probe) return probe;
        f.scene.set_opacity(*probe, 0);
        stacked.push_back(*probe);
    }
    layout::Style ss;
    ss.flex_direction = layout::FlexDirection::Column;
    ss.min_size.width = len(0);
    ss.flex_shrink = 1;
    auto label = f.scene.add_node(ss, Content::none(), stacked);
    if (!label) return label;
    layout::Style cs;
    cs.size = {len(10 * s), len(10 * s)};
    cs.flex_shrink = 0;
    // One immutable icon is shared by all the boxes.
    static const auto chevron = std::make_shared<const ChevronMark>();
    auto mark = f.scene.add_node(cs, Content::icon(chevron, 10 * s, m.muted_text_color), {});
    if (!mark) return mark;
    std::vector<NodeId> children{*label, *mark};
    if (auto ring = parts::append_focus_ring(f, m, st.focus_visible, m.corner_radius * s, children); !ring)
        return err(ring.error());
    Color fill = m.field_fill;
    // An open box keeps the pressed tint even after the pointer has left it.
    if (!o.disabled && (st.pressed || open)) fill = Color::over(fill, m.pressed_fill);
    else if (!o.disabled && st.hovered) fill = Color::over(fill, m.hover_fill);
    layout::Style bs;
    bs.size.height = len(m.control_height * s);
    if (o.min_width) bs.min_size.width = len(*o.min_width * s);
    bs.padding = {10 * s, 10 * s, 0, 0};
    bs.gap = {12 * s, 12 * s};
    bs.align_items = layout::Align::Center;
    bs.justify_content = layout::Distribute::SpaceBetween;
    bs.flex_shrink = 0;
    BoxContent frame = parts::fill(fill, m.corner_radius * s);
    frame.border = Border{s, open ? m.accent_color : m.border_color};
    auto box = f.scene.add_node(bs, Content::box(frame), children);
    if (!box) return box;
    parts::state_transition(f, *box, k, m.state_transition);
    if (o.disabled) f.scene.set_opacity(*box, 0.4f);
    // All labels are tied to the box as search words, including those that show only in the open
    // list.
    for (const std::string& l : o.labels) f.search_words.emplace_back(*box, l);
    ui::Interactive r;
    r.click = messages.toggle;
    r.focusable = true;
    r.disabled = o.disabled;
    // Losing focus asks for a close only while the list is open.
    if (open) r.blur = messages.close;
    // The handler takes its own copy of messages, since drop_down still reads them below. An
    // out-of-range index is passed as no selection: with three labels and index 5, Down picks row
    // 0.
    r = std::move(r).on_key(combo_box_keys(messages, chosen ? o.current : std::nullopt, open));
    f.add_interactive(k, *box, std::move(r));
    if (open) {
        if (auto list = drop_down(f, o, m, k, messages); !list) return err(list.error());
    }
    return box;
}

}  // namespace tessaline::widgets
