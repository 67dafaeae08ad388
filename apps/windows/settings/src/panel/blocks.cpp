/*
 * Turns the settings state into scene nodes for one frame, and turns the messages those nodes
 * carry back into state changes. Builders add children before their container, because a container
 * is made from its children's ids, and they return a failed node at once. The controls read typed
 * text and the open list through Ctx, and only apply_control_message and apply_field_edit write to
 * Settings. One key string ties the loop together: it names the control, its entry in
 * `text_fields` and the value of `open_choice`, so it must stay the same from build to build.
 */
#include "panel/blocks.hpp"

#include <algorithm>
#include <cmath>

#include "tessaline/widgets/combo_box.hpp"
#include "tessaline/widgets/controls.hpp"
#include "tessaline/widgets/number_box.hpp"
#include "tessaline/widgets/text_field/password_box.hpp"
#include "tessaline/widgets/text_field/text_field.hpp"
#include "veltrana-settings-ui/parts/controls.hpp"
#include "veltrana-settings-ui/parts/rows.hpp"

namespace veltrana::panel {

namespace layout = tessaline::layout;
namespace parts = settings_ui::parts;
using tessaline::Color;
using tessaline::Content;

namespace {

// Sizes in units: the text parts get the look as well, so callers here pass these without
// multiplying by `look.s`.
constexpr float hint_size = 13;
constexpr float error_size = 12;
constexpr float group_title_size = 16;

Color faded(Color c, float opacity) {
    return Color::rgba(c.red(), c.green(), c.blue(), static_cast<std::uint8_t>(std::lround(c.alpha() * opacity)));
}

// Buttons and check boxes take their widget key from here, derived under "legacy" from the frame's
// seed; the other controls hand their plain key string to the toolkit.
ui::WidgetKey key_of(Ctx& c, std::string_view key) { return ui::key::derive(c.f.seed, "legacy", key); }

// The critical colour of the theme, for error lines.
Color critical(const Ctx& c) {
    // The theme is judged by its text: a red channel above 0x80 means light text on a dark ground
    // and gets the pale red, while darker text gets the deep one.
    return c.look.m.text_color.red() > 0x80 ? Color::rgba(0xff, 0x99, 0xa4) : Color::rgba(0xc4, 0x2b, 0x1c);
}

}  // namespace

HandlerId handler_id(std::string_view page, std::string_view control) {
    // The hash is carried in and out, so each half can start from its own value. With one shared
    // start, a page and a control of the same name would give equal halves.
    const auto fnv = [](std::uint64_t h, std::string_view s) {
        // Read as unsigned bytes: with a signed char, UTF-8 bytes above 0x7f would be
        // sign-extended and the identity would differ between platforms.
        for (unsigned char ch : s) {
            h ^= ch;
            // Unsigned overflow wraps modulo 2^64, which the hash relies on.
            h *= 0x100000001b3ULL;
        }
        return h;
    };
    return {fnv(0xcbf29ce484222325ULL, page), fnv(0x84222325cbf29ce4ULL, control)};
}

Node text(Ctx& c, std::string t, float size, std::uint16_t weight) {
    return parts::wrapping_text(c.f, c.look, std::move(t), size, weight, c.look.m.text_color);
}

Node stack(Ctx& c, float gap, const std::vector<NodeId>& children) { return parts::column(c.f, c.look, gap, children); }

Node row_stack(Ctx& c, float gap, const std::vector<NodeId>& children) {
    return parts::gap_row(c.f, c.look, gap, children);
}

Node page_frame(Ctx& c, std::string title, NodeId content) {
    auto heading = parts::text(c.f, c.look, std::move(title), 28, 600, c.look.m.text_color);
    if (!heading) return heading;
    layout::Style s;
    s.flex_direction = layout::FlexDirection::Column;
    s.gap = {24 * c.look.s, 24 * c.look.s};
    const float margin = 28 * c.look.s;
    s.padding = {margin, margin, margin, margin};
    // The 56 is the two side margins of 28, so the content itself gets at most 1000 units.
    s.max_size.width = parts::units(c.look, 1000 + 56);
    return c.f.scene.add_node(s, Content::none(), {*heading, content});
}

Node hint_text(Ctx& c, std::string t) {
    return parts::wrapping_text(c.f, c.look, std::move(t), hint_size, 400, faded(c.look.m.text_color, 0.7f));
}

Node setting_row(Ctx& c, std::string label, std::string help, NodeId control) {
    const float s = c.look.s;
    std::vector<NodeId> left;
    // The label is copied here, not moved, because register_element reads it again below.
    auto title = parts::wrapping_text(c.f, c.look, label, c.look.m.font_size, 600, c.look.m.text_color);
    if (!title) return title;
    left.push_back(*title);
    // Without a help text no node is added, so the title is centred alone with no 6-unit gap under
    // it.
    if (!help.empty()) {
        auto h = hint_text(c, std::move(help));
        if (!h) return h;
        left.push_back(*h);
    }
    // The label column takes the width the control leaves. Basis 0 and minimum width 0 let it
    // become narrower than its unwrapped text, so a long label wraps instead of pushing the
    // control out of the card.
    layout::Style ls;
    ls.flex_direction = layout::FlexDirection::Column;
    ls.gap = {6 * s, 6 * s};
    ls.flex_grow = 1;
    ls.flex_shrink = 1;
    ls.flex_basis = layout::Dimension::length(0);
    ls.min_size.width = layout::Dimension::length(0);
    ls.justify_content = layout::Distribute::Center;
    auto left_column = c.f.scene.add_node(ls, Content::none(), left);
    if (!left_column) return left_column;
    // The control's cell is at most 360 units wide and does not shrink, so a narrow window takes
    // its space from the label column.
    layout::Style cs;
    cs.max_size.width = parts::units(c.look, 360);
    cs.align_items = layout::Align::Center;
    cs.flex_shrink = 0;
    auto cell = c.f.scene.add_node(cs, Content::none(), {control});
    if (!cell) return cell;
    // The control's container carries the row's label, so the element can
    // be found by it (tests, accessibility).
    c.f.register_element(*cell, label, std::nullopt, {}, {});
    layout::Style gs;
    gs.gap = {24 * s, 24 * s};
    gs.align_items = layout::Align::Center;
    auto grid = c.f.scene.add_node(gs, Content::none(), {*left_column, *cell});
    if (!grid) return grid;
    layout::Style card;
    card.padding = {16 * s, 16 * s, 16 * s, 16 * s};
    card.flex_direction = layout::FlexDirection::Column;
    tessaline::BoxContent box = parts::solid(c.look.card_fill(), 8 * s, tessaline::Border{s, c.look.m.border_color});
    return c.f.scene.add_node(card, Content::box(std::move(box)), {*grid});
}

// The element goes into the row as it is, without the capped, unshrinking cell that setting_row
// puts around its control.
Node inline_row(Ctx& c, std::string label, NodeId element) {
    auto l = parts::wrapping_text(c.f, c.look, std::move(label), c.look.m.font_size, 400, c.look.m.text_color);
    if (!l) return l;
    layout::Style ls;
    ls.flex_grow = 1;
    ls.flex_shrink = 1;
    ls.min_size.width = layout::Dimension::length(0);
    ls.align_items = layout::Align::Center;
    auto left = c.f.scene.add_node(ls, Content::none(), {*l});
    if (!left) return left;
    layout::Style gs;
    gs.gap = {24 * c.look.s, 24 * c.look.s};
    gs.align_items = layout::Align::Center;
    return c.f.scene.add_node(gs, Content::none(), {*left, element});
}

// The message is made ahead of the click and holds the opposite of the value drawn: a switch shown
// on carries false. It is right only for the state this page was built from, so the page must be
// rebuilt after a change.
Node switch_control(Ctx& c, std::string_view key, bool on, bool enabled, const ChangeHandler<bool>& handler) {
    return tessaline::widgets::switch_control(c.f, on, !enabled, c.look.m, key, handler(!on));
}

Node check_box(Ctx& c, std::string_view key, std::string label, bool checked, bool enabled,
               const ChangeHandler<bool>& handler, std::optional<float> width) {
    parts::controls::CheckboxSpec spec{std::move(label), checked, !enabled};
    auto box = parts::controls::checkbox(c.f, c.look, spec, key_of(c, key), handler(!checked));
    // Without a width the box is returned bare; a failed box leaves here too, before it is
    // dereferenced below.
    if (!box || !width) return box;
    layout::Style s;
    s.size.width = parts::units(c.look, *width);
    return c.f.scene.add_node(s, Content::none(), {*box});
}

Node choice_control(Ctx& c, std::string_view key, const std::vector<std::string>& labels,
                    std::optional<std::size_t> current, bool enabled, const ChangeHandler<Choice>& handler) {
    tessaline::widgets::ComboBoxOptions options;
    options.labels = labels;
    options.current = current;
    // `open_choice` holds a single key, so at most one list counts as open, and opening another
    // replaces it.
    options.open = c.state && c.state->open_choice == key;
    options.disabled = !enabled;
    tessaline::widgets::ComboBoxMessages messages;
    messages.toggle = ui::Message::of(ChoiceToggle{std::string(key), !options.open});
    messages.close = ui::Message::of(ChoiceToggle{std::string(key), false});
    // One message per label, in label order: choosing the third label sends index 2. The update
    // step sees just the index, so `labels` must keep the order of the list it looks the index up
    // in.
    for (std::size_t i = 0; i < labels.size(); ++i) messages.choose.push_back(handler(Choice(i)));
    return tessaline::widgets::combo_box(c.f, options, c.look.m, key, std::move(messages));
}

// Shows the stored value until the user types, then the typed text from `text_fields` until a
// FieldCommit drops it. No value gives an empty box.
Node number_control(Ctx& c, std::string_view key, std::optional<double> value, double min, double max, bool enabled,
                    const ChangeHandler<Number>& handler) {
    const std::string stored = value ? tessaline::widgets::number_text(*value) : std::string();
    tessaline::text_field::TextFieldState shown;
    shown.text = stored;
    shown.caret = shown.anchor = stored.size();
    // Points at a local, which must outlive the number_box call below; typed text, when there is
    // some, takes its place.
    const tessaline::text_field::TextFieldState* state = &shown;
    if (c.state) {
        if (auto it = c.state->text_fields.find(key); it != c.state->text_fields.end()) state = &it->second;
    }
    tessaline::widgets::NumberBoxOptions options;
    options.state = state;
    options.minimum = min;
    options.maximum = max;
    options.disabled = !enabled;
    // The handler is asked for a message with an empty Number just to learn its kind, so its map
    // must accept an empty value.
    const Msg kind = handler.message(Number()).kind;
    // Both callbacks hold their own copies of the key and the handler, since they can run after
    // this function and its arguments are gone.
    const auto change = [key = std::string(key), handler](std::optional<double> v) {
        // No number in the box writes nothing.
        return ui::Message::of(FieldCommit{key, v ? std::optional(handler.message(v)) : std::nullopt});
    };
    return tessaline::widgets::number_box(
        c.f, options, c.look.m, key, change, [key = std::string(key), kind, stored](tessaline::text_field::TextEdit e) {
            // `send` is false: half-typed digits change the box's text but reach the update step
            // only through the commit above.
            return ui::Message::of(FieldEdit{key, kind, stored, std::move(e), false});
        });
}

Node text_control(Ctx& c, std::string_view key, const std::string& value, const std::string& placeholder,
                  float min_width, bool secret, const ChangeHandler<std::string>& handler) {
    tessaline::text_field::TextFieldState shown;
    const tessaline::text_field::TextFieldState* state = &shown;
    if (c.state) {
        if (auto it = c.state->text_fields.find(key); it != c.state->text_fields.end()) state = &it->second;
    }
    // The stored value is copied in only when no typed text was found, with the caret after its
    // last byte.
    if (state == &shown) {
        shown.text = value;
        shown.caret = shown.anchor = value.size();
    }
    // As in number_control, an empty value is passed just to read the kind. Later edits send that
    // kind with the plain text and do not run the handler's map again, so a map that alters the
    // text would have no effect.
    const Msg kind = handler.message(std::string()).kind;
    auto edit = [key = std::string(key), kind, initial = value](tessaline::text_field::TextEdit e) {
        // `send` keeps its default of true, so each change of the text goes to the update step
        // while the user types.
        return ui::Message::of(FieldEdit{key, kind, initial, std::move(e)});
    };
    if (secret) {
        tessaline::text_field::PasswordBoxOptions options;
        options.state = state;
        options.placeholder = placeholder;
        options.width = min_width;
        // As high as the filled text boxes beside it.
        options.filled = true;
        return tessaline::text_field::password_box(c.f, options, c.look.m, key, std::nullopt, std::move(edit));
    }
    tessaline::text_field::TextFieldOptions options;
    options.state = state;
    options.width = min_width;
    options.placeholder = placeholder;
    options.rows = 1;
    options.max_rows = 1;
    options.filled = true;
    return tessaline::text_field::text_field(c.f, options, c.look.m, key, std::nullopt, std::nullopt, std::nullopt,
                                             std::move(edit));
}

void apply_field_edit(Settings& state, const FieldEdit& e) {
    // The first edit of a box creates its entry, filled with the value the box was showing, so the
    // edit lands on the text the user saw: "12" with "3" inserted at the end becomes "123". Later
    // edits ignore `initial` and build on the entry.
    auto [it, fresh] = state.text_fields.try_emplace(e.key);
    tessaline::text_field::TextFieldState& field = it->second;
    if (fresh) {
        field.text = e.initial;
        field.caret = field.anchor = e.initial.size();
    }
    const std::string before = field.text;
    tessaline::text_field::edit::apply(field, e.edit);
    // Compared with the text before the edit, so moving the caret or selecting sends no settings
    // message.
    if (e.send && field.text != before) state.update(SettingsMessage::text(e.kind, field.text));
}

bool apply_control_message(Settings& state, const ui::Message& message) {
    if (const auto* m = message.get<SettingsMessage>()) {
        state.open_choice.reset();
        state.update(*m);
        return true;
    }
    if (const auto* e = message.get<FieldEdit>()) {
        apply_field_edit(state, *e);
        return true;
    }
    if (const auto* n = message.get<FieldCommit>()) {
        // Dropped before the update step runs, and dropped even when there is no message, so a box
        // left without a valid number returns to its stored value.
        state.text_fields.erase(n->key);
        if (n->message) state.update(*n->message);
        return true;
    }
    if (const auto* t = message.get<ChoiceToggle>()) {
        if (t->open) state.open_choice = t->key;
        else if (state.open_choice == t->key) state.open_choice.reset();
        return true;
    }
    return false;
}

// The message is fixed when the page is built, so a click sends the values the page was drawn
// with.
Node button(Ctx& c, std::string_view key, std::string label, SettingsMessage message, bool primary) {
    parts::controls::ButtonSpec spec{std::move(label), primary, false};
    return parts::controls::button(c.f, c.look, spec, key_of(c, key), ui::Message::of(std::move(message)));
}

Node suggestion_list(Ctx& c, std::string_view key, NodeId box, const std::vector<std::string>& suggestions,
                     const std::function<SettingsMessage(const std::string&)>& pick) {
    // A long font list would cover the window: the first few narrow as one types.
    constexpr std::size_t shown_at_most = 8;
    const ui::WidgetKey k = c.f.key(key);
    const ui::KeyedNode* at = c.f.interaction().find_entry(k);
    // The list is placed from the rectangle the interaction state holds for the box. Without that
    // entry, without typed text or without suggestions, the box is returned alone.
    if (!at || !c.state || !c.state->text_fields.contains(key) || suggestions.empty()) return box;
    const auto& m = c.look.m;
    const float s = c.look.s;
    std::vector<NodeId> rows;
    for (std::size_t i = 0; i < suggestions.size() && i < shown_at_most; ++i) {
        // Rows are keyed by position, not by text, so the hover highlight stays at its place in
        // the list when typing changes the suggestions.
        const ui::WidgetKey rk = ui::key::child_at(ui::key::derive(k, "suggestion"), i);
        auto label = parts::text(c.f, c.look, suggestions[i], m.font_size - 1, 400, m.text_color);
        if (!label) return label;
        layout::Style row;
        row.size.height = layout::Dimension::length(m.control_height * s);
        row.padding = {12 * s, 12 * s, 0, 0};
        row.align_items = layout::Align::Center;
        const Color fill = c.f.interaction().is_hovered(rk) ? m.hover_fill : Color::rgba(0, 0, 0, 0);
        auto r = c.f.scene.add_node(row, Content::box(parts::solid(fill, (m.corner_radius - 2) * s)), {*label});
        if (!r) return r;
        ui::Interactive ri;
        // The commit erases the box's typed text, and with it the condition for drawing this list,
        // so a click also closes it.
        ri.click = ui::Message::of(FieldCommit{std::string(key), pick(suggestions[i])});
        ri.cursor = ui::CursorKind::Hand;
        c.f.add_interactive(rk, *r, std::move(ri));
        rows.push_back(*r);
    }
    layout::Style column;
    column.flex_direction = layout::FlexDirection::Column;
    // The 8 units are the popup's padding of 4 on each side: at scale 1 a box 200 wide gets rows
    // of at least 192 and a list as wide as itself. The floor at 0 covers a box narrower than the
    // padding.
    column.min_size.width = layout::Dimension::length(std::max(0.0f, at->rect.width - 8 * s));
    auto col = c.f.scene.add_node(column, Content::none(), rows);
    if (!col) return col;
    tessaline::Shadow shadow;
    shadow.offset_y = 6 * s;
    shadow.blur = 16 * s;
    shadow.color = m.shadow_color;
    auto panel = tessaline::widgets::parts::popup(c.f, m, at->rect.x, at->rect.y + at->rect.height + 4 * s,
                                                  {4 * s, 4 * s, 4 * s, 4 * s}, std::nullopt, shadow, {*col});
    if (!panel) return panel;
    // Presses between rows land on the list, not on the page below.
    c.f.add_interactive(ui::key::derive(k, "suggestions"), *panel, {});
    // The caller gets the box's own id back, with or without a list, and places that in its
    // layout; the popup is not part of the returned node.
    return box;
}

Node section(Ctx& c, std::string title, const std::vector<NodeId>& elements) {
    auto heading = parts::text(c.f, c.look, std::move(title), group_title_size, 600, c.look.m.text_color);
    if (!heading) return heading;
    auto body = stack(c, 8, elements);
    if (!body) return body;
    return stack(c, 8, {*heading, *body});
}

Node section_list(Ctx& c, std::string title, const std::vector<NodeId>& elements) {
    return section(c, std::move(title), elements);
}

// Note and error can appear together, the note first. With neither, the result is still a node, an
// empty column, so a page can place it without a check.
Node notice(Ctx& c, const NoticeSlot& slot) {
    std::vector<NodeId> lines;
    if (slot.note) {
        auto n = hint_text(c, *slot.note);
        if (!n) return n;
        c.f.register_element(*n, "notice-note", std::nullopt, {}, {});
        lines.push_back(*n);
    }
    if (slot.error) {
        auto e = parts::wrapping_text(c.f, c.look, *slot.error, error_size, 400, critical(c));
        if (!e) return e;
        c.f.register_element(*e, "notice-error", std::nullopt, {}, {});
        lines.push_back(*e);
    }
    return stack(c, 4, lines);
}

Node check_row(Ctx& c, const CheckRowSpec& spec) {
    // The identity comes from `spec.key` alone. Rows with the same key would have handlers that
    // compare equal even with different names, so the key must be unique to the item.
    const ChangeHandler<bool> handler(handler_id("list", spec.key), [kind = spec.list, name = spec.name](bool on) {
        return SettingsMessage::named(kind, name, on);
    });
    // Keyed by the item, so a rebuilt list keeps each row bound to its own name.
    auto box = check_box(c, "row:" + spec.key, spec.summary, spec.ticked, !spec.broken, handler);
    // A broken item disables just the tick box; its remove button is still offered.
    if (!box || !spec.remove) return box;
    auto remove = button(c, "remove:" + spec.key, "移除", *spec.remove);
    if (!remove) return remove;
    return row_stack(c, 12, {*box, *remove});
}

std::string item_summary(std::string_view name, std::uint64_t entries, std::string_view licence, bool built_in,
                         bool broken) {
    // The broken mark comes first and leaves out the entry count. Below, "随包" takes precedence
    // over a licence, and an item with neither ends after its count, as in "name · 12 条".
    if (broken) return std::string(name) + "（文件损坏）";
    std::string out = std::string(name) + " · " + std::to_string(entries) + " 条";
    if (built_in) {
        out += " · 随包";
    } else if (!licence.empty()) {
        out += " · ";
        out += licence;
    }
    return out;
}

}  // namespace veltrana::panel
