/*
 * Builds a text field's nodes in the scene and registers the handlers that turn keys, typed text
 * and pointer positions into messages. The edit state is only read here: a handler passes a
 * TextEdit to the caller's `wrap` and returns the message it gives. text_field lets flow::build
 * make the text lines, puts them in a clipped view and the view in the outer box. Scrolling relies
 * on rects the interaction state holds under keys derived from the field's own key, so those keys
 * must stay the same from one build to the next.
 */
#include "tessaline/widgets/text_field/text_field.hpp"

#include <cmath>

#include "tessaline/widgets/text_field/flow.hpp"

namespace tessaline::text_field {
using widgets::UiMetrics;
namespace {

layout::Dimension len(float v) { return layout::Dimension::length(v); }

// `offset` counts bytes in the field's text, not characters.
ui::Message caret_edit(const EditWrapper& wrap, std::uint64_t offset) { return wrap(TextEdit{TextEdit::Caret{offset}}); }

}  // namespace

// The lambda captures copies because it runs after this function has returned. A nullopt result
// means the key gives no message. In a multi-line field Enter is an edit, so `submit` is not sent
// from here.
ui::Handler<const ui::KeyInput&> key_adapter(std::optional<ui::Message> submit, std::optional<ui::Message> cancel,
                                             bool multiline, bool secret, EditWrapper wrap) {
    return [=](const ui::KeyInput& k) -> std::optional<ui::Message> {
        const auto edit = [&] { return wrap(TextEdit{TextEdit::Key{k}}); };
        switch (k.key.code) {
            case ui::Key::Tab:
            case ui::Key::Space: return std::nullopt;
            case ui::Key::Enter: return multiline ? std::optional(edit()) : submit;
            case ui::Key::Escape: return cancel;
            case ui::Key::Left:
            case ui::Key::Right:
            case ui::Key::Home:
            case ui::Key::End:
            case ui::Key::Backspace:
            case ui::Key::Delete: return edit();
            case ui::Key::Up:
            case ui::Key::Down: return multiline ? std::optional(edit()) : std::nullopt;
            case ui::Key::Character:
                // Plain characters give nothing here, as typed text arrives through the on_text
                // handler that text_field sets.
                if (!k.ctrl || k.key.text.size() != 1) return std::nullopt;
                if (k.key.text == "a") return edit();
                // A secret field still answers Ctrl+A, but its text cannot be cut or copied by
                // key.
                if ((k.key.text == "x" || k.key.text == "c") && !secret) return edit();
                return std::nullopt;
        }
        return std::nullopt;
    };
}

Result<NodeId> text_field(ui::FrameScene& f, const TextFieldOptions& o, const UiMetrics& m, std::string_view key_text,
                          std::optional<std::uint64_t> index, std::optional<ui::Message> submit,
                          std::optional<ui::Message> cancel, EditWrapper wrap) {
    // Used when the caller passes no state; static, so the reference below stays valid.
    // password_box passes a local state, so no handler registered here may keep a reference into
    // `st`: they copy what they need.
    static const TextFieldState empty;
    const TextFieldState& st = o.state ? *o.state : empty;
    const float s = m.scale;
    // The index gives fields that share one `key_text`, such as those of a list, separate keys.
    const ui::WidgetKey k = index ? ui::key::derive_indexed(f.seed, key_text, *index) : f.key(key_text);
    const ui::Interaction& in = f.interaction();
    const bool hovered = in.is_hovered(k);
    const bool focused = in.focused == k;
    const float font = m.font_size - 1;
    // Used as it is beside lengths multiplied by `s`, so it must not be scaled again.
    const float line = m.line_height_for(font);

    flow::FlowInput fi;
    fi.style.size = font * s;
    fi.style.point_size = font;
    fi.style.line_height = line;
    fi.style.color = m.text_color;
    fi.style.family = m.family;
    fi.style.style = m.style;
    fi.placeholder_style = fi.style;
    fi.placeholder_style.color = m.muted_text_color;
    fi.selection = Content::box(widgets::parts::fill(m.selection_color, 2 * s));
    fi.text = st.text;
    fi.preedit = st.preedit;
    fi.placeholder = o.placeholder;
    fi.caret = edit::floor_boundary(st.text, st.caret);
    // Caret and anchor may lie in either order: caret 2 with anchor 7 selects 2 to 7, and so does
    // caret 7 with anchor 2. Equal offsets select nothing, as flow::build needs start < end.
    fi.selection_start = std::min(fi.caret, edit::floor_boundary(st.text, st.anchor));
    fi.selection_end = std::max(fi.caret, edit::floor_boundary(st.text, st.anchor));
    fi.caret_size = {1.5f * s, line};
    Color caret = m.accent_color;
    // Clears just the alpha byte. The caret node stays in the line, so the text does not shift and
    // the caret's rect remains available for scrolling.
    if (in.caret_hidden) caret = Color(caret.value & 0x00FFFFFFu);
    fi.caret_color = caret;
    fi.wrap = st.multiline;
    fi.focused = focused && !o.disabled;
    fi.masked = o.secret;
    auto built = flow::build(f.scene, fi);
    if (!built) return veltrana::base::err(built.error());

    std::uint64_t line_end_index = 0;
    for (const flow::FlowItem& item : built->items) {
        if (const auto* c = std::get_if<flow::FlowItem::Caret>(&item.value)) {
            // Registered without handlers, so that its rect can be looked up for the scrolling
            // below.
            f.add_interactive(ui::key::derive(k, "caret"), c->node, {});
        } else if (o.disabled) {
            continue;
        } else if (const auto* r = std::get_if<flow::FlowItem::Run>(&item.value)) {
            ui::Interactive ri;
            // The stops are copied because `built` is gone by the time the handler runs.
            ri.drag_handler = [stops = r->stops, wrap](float t) -> std::optional<ui::Message> {
                const std::uint64_t* at = flow::pick_by_fraction(stops, t);
                if (!at) return std::nullopt;
                return caret_edit(wrap, *at);
            };
            // add_runs gives each run at least its start and end, so front() exists. It is the
            // run's first byte in the text, which no other run shares.
            f.add_interactive(ui::key::derive_indexed(k, "at", r->stops.front()), r->node, std::move(ri));
        } else if (const auto* l = std::get_if<flow::FlowItem::Line>(&item.value)) {
            ui::Interactive li;
            // The end lies before the line feed: for "ab", a line feed and "cd" the two lines give
            // offsets 2 and 5.
            li.drag_handler = [end = l->end, wrap](float) -> std::optional<ui::Message> { return caret_edit(wrap, end); };
            f.add_interactive(ui::key::derive_indexed(k, "line-end", line_end_index++), l->node, std::move(li));
        }
    }

    const ui::WidgetKey line_key = ui::key::derive(k, "line"), view_key = ui::key::derive(k, "view");
    const ui::KeyedNode* prev_caret = in.find_entry(ui::key::derive(k, "caret"));
    const ui::KeyedNode* prev_line = in.find_entry(line_key);
    const ui::KeyedNode* prev_view = in.find_entry(view_key);
    float offset = 0;
    // Without `max_rows` the field has no height limit and grows with its text, so there is
    // nothing to scroll.
    if (st.multiline && o.max_rows && focused && !o.disabled && prev_caret && prev_line && prev_view) {
        // The caret's bottom within the column, less the view's height. Both y values move with
        // the margin, so an earlier scroll cancels out. With a line height of 20, a caret 80 down
        // the column and a view of 60, the offset is 80 + 20 - 60 = 40.
        offset = std::max(0.0f, (prev_caret->rect.y - prev_line->rect.y) + (prev_caret->rect.height + line) / 2 -
                                    prev_view->rect.height);
    }
    layout::Style ls;
    ls.flex_direction = layout::FlexDirection::Column;
    // Keeps the column at its full height instead of squeezing it into the view, which would leave
    // nothing to scroll.
    ls.flex_shrink = 0;
    ls.margin.top = len(-offset);
    // A multi-line field's lines take the view's width, so that what they
    // hold (a long placeholder too) wraps at it.
    if (st.multiline) ls.align_self = layout::Align::Stretch;
    if (!st.multiline) {
        const bool at_end = fi.caret >= st.text.size();
        // With the caret at the end, the line moves left until its end meets the view's: a line of
        // 140 in a view of 100 gets a margin of -40.
        if (prev_line && prev_view && prev_line->rect.width > prev_view->rect.width && at_end) {
            ls.margin.left = len(prev_view->rect.width - prev_line->rect.width);
        }
    }
    auto line_node = f.scene.add_node(ls, Content::none(), built->lines);
    if (!line_node) return line_node;
    f.add_interactive(line_key, *line_node, {});

    layout::Style vs;
    vs.flex_grow = 1;
    vs.flex_shrink = 1;
    // Lets the view become narrower than its text; otherwise a long line would push it wider than
    // the field.
    vs.min_size.width = len(0);
    vs.align_items = layout::Align::Start;
    vs.align_self = layout::Align::Stretch;
    vs.flex_direction = layout::FlexDirection::Column;
    vs.justify_content = st.multiline ? layout::Distribute::Start : layout::Distribute::Center;
    auto view = f.scene.add_node(vs, Content::none(), {*line_node});
    if (!view) return view;
    f.scene.set_clip(*view, 0);
    ui::Interactive vi;
    if (!o.disabled) {
        // A press in the view beside or below the lines puts the caret at the end of the text.
        vi.drag_handler = [n = st.text.size(), wrap](float) -> std::optional<ui::Message> { return caret_edit(wrap, n); };
    }
    f.add_interactive(view_key, *view, std::move(vi));

    std::vector<NodeId> children;
    if (o.icon) {
        layout::Style is;
        is.size = {len(13 * s), len(13 * s)};
        is.flex_shrink = 0;
        // Single-line fields centre it on the line; multi-line ones keep it
        // by the first line.
        is.align_self = st.multiline ? layout::Align::Start : layout::Align::Center;
        // Centres the icon on the first line: a line of 20 at scale 1 gives a margin of 3.5.
        if (st.multiline) is.margin.top = len(std::max(0.0f, (line - 13 * s) / 2));
        auto icon = f.scene.add_node(is, Content::icon(o.icon, 13 * s, m.muted_text_color), {});
        if (!icon) return icon;
        children.push_back(*icon);
    }
    children.push_back(*view);
    if (m.underline_focus && focused) {
        // Absolute, so the focus bar takes no room and the text stays put when focus changes.
        layout::Style bar;
        bar.position = layout::Position::Absolute;
        bar.inset.left = len(0);
        bar.inset.right = len(0);
        bar.inset.bottom = len(0);
        bar.size.height = len(2 * s);
        auto b = f.scene.add_node(bar, Content::box(widgets::parts::fill(m.accent_color, 0)), {});
        if (!b) return b;
        children.push_back(*b);
    }

    layout::Style os;
    if (o.width) os.size.width = len(*o.width * s);
    os.flex_shrink = 0;
    os.gap = {7 * s, 7 * s};
    os.align_items = layout::Align::Stretch;
    const float h_pad = (o.filled ? 9 : 8) * s;
    if (st.multiline) {
        // 12 * s is the top and bottom padding together. Zero rows count as one; three rows of 20
        // at scale 1 make 72.
        os.min_size.height = len(static_cast<float>(std::max<std::uint64_t>(o.rows, 1)) * line + 12 * s);
        // Taking `rows` into account keeps the maximum from falling below the minimum: `max_rows`
        // 2 with `rows` 4 gives four rows.
        if (o.max_rows)
            os.max_size.height =
                len(static_cast<float>(std::max({*o.max_rows, o.rows, std::uint64_t{1}})) * line + 12 * s);
        os.padding = {h_pad, h_pad, 6 * s, 6 * s};
    } else {
        os.size.height = len((o.filled && !m.underline_focus ? m.control_height + 4 : m.control_height) * s);
        os.padding = {h_pad, h_pad, 0, 0};
    }
    BoxContent box;
    box.radius = m.corner_radius * s;
    // `underline_focus` wins over `filled`. In that look the border stays the same and focus shows
    // in the fill and the bar; the other two looks show it with a thicker accent border.
    if (m.underline_focus) {
        box.fill.value = Fill::Solid{focused ? m.field_fill
                                             : hovered ? Color::over(m.control_fill, m.hover_fill) : m.control_fill};
        box.border = Border{s, m.border_color};
    } else if (o.filled) {
        box.fill.value = Fill::Solid{hovered && !focused ? Color::over(m.control_fill, m.hover_fill) : m.control_fill};
        if (focused) box.border = Border{1.5f * s, m.accent_color};
        box.radius = (m.corner_radius + 1) * s;
    } else {
        box.fill.value = Fill::Solid{m.field_fill};
        box.border = focused ? Border{1.5f * s, m.accent_color} : Border{s, m.border_color};
    }
    auto outer = f.scene.add_node(os, Content::box(box), children);
    if (!outer) return outer;
    // Cuts the ends of the focus bar to the box's rounded corners.
    if (m.underline_focus) f.scene.set_clip(*outer, m.corner_radius * s);
    if (o.disabled) f.scene.set_opacity(*outer, 0.4f);
    widgets::parts::state_transition(f, *outer, k, m.state_transition);

    ui::Interactive r;
    // Losing focus sends the same message as Enter in a single-line field; in a multi-line one it
    // is the only way `submit` is sent.
    r.blur = submit;
    r.disabled = o.disabled;
    r.secret = o.secret;
    r.autofocus = o.autofocus;
    r = std::move(r).on_key(key_adapter(submit, cancel, st.multiline, o.secret, wrap));
    r = std::move(r).on_text([wrap](const ui::TextInput& t) -> std::optional<ui::Message> {
        return wrap(TextEdit{TextEdit::Text{t}});
    });
    f.add_interactive(k, *outer, std::move(r));
    return outer;
}

}  // namespace tessaline::text_field
