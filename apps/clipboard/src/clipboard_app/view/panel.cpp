#include "clipboard_app/view/panel.hpp"

#include <algorithm>

#include "clipboard_app/text.hpp"
#include "clipboard_app/view/relative_time.hpp"
#include "tessaline/widgets/controls.hpp"
#include "tessaline/widgets/metrics.hpp"
#include "tessaline/widgets/text_field/text_field.hpp"
#include "veltrana-base/text/utf8.hpp"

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
using clipboard::ClipKind;

namespace {

layout::Dimension len(float v) { return layout::Dimension::length(v); }

// What a press on the panel means to the App, or to the view's own fields.
struct ViewMessage {
    enum class Kind { App, SearchEdit, EditorEdit };
    Kind kind = Kind::App;
    Message app{message::CloseMenu{}};
    text_field::TextEdit edit;
};
ui::Message to_app(Message m) { return ui::Message::of(ViewMessage{ViewMessage::Kind::App, std::move(m), {}}); }

Color colour(std::uint32_t rgb) { return Color::rgba(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF); }

const char* kind_key(ClipKind kind) {
    switch (kind) {
    case ClipKind::Text: return "kind.text";
    case ClipKind::Rich: return "kind.rich";
    case ClipKind::Code: return "kind.code";
    case ClipKind::Image: return "kind.image";
    case ClipKind::Files: return "kind.files";
    }
    return "kind.text";
}

// The first lines of a text, cut on a character boundary.
std::string preview(std::string_view text, std::size_t bytes = 240) {
    if (text.size() <= bytes) return std::string(text);
    std::size_t cut = bytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "…";
}

std::string program_name(const std::string& source) {
    const std::size_t slash = source.find_last_of("/\\");
    std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

// A block of text that wraps within `width` pixels.
Result<NodeId> wrapped(ui::FrameScene& f, const UiMetrics& m, std::string text, float size, Color color, float width) {
    tessaline::TextStyle style;
    style.size = size * m.scale;
    style.point_size = size;
    style.line_height = m.line_height_for(size);
    style.color = color;
    style.weight = 400;
    style.family = m.family;
    style.wrap = true;
    layout::Style s;
    s.size.width = len(width);
    s.flex_shrink = 0;
    return f.scene.add_node(s, Content::text(std::move(text), style), {});
}

#define TRY_NODE(var, expr)      \
    auto var = (expr);           \
    if (!var) return var
}  // namespace

std::uint32_t kind_colour(ClipKind kind, bool dark) {
    switch (kind) {
    case ClipKind::Text: return dark ? 0x2F5240 : 0x3F6F52;
    case ClipKind::Rich: return dark ? 0x27514F : 0x2F7072;
    case ClipKind::Code: return dark ? 0x454370 : 0x5D5A96;
    case ClipKind::Image: return dark ? 0x6B4A2F : 0x96603A;
    case ClipKind::Files: return dark ? 0x5A4A6B : 0x7A5C8E;
    }
    return 0x3F6F52;
}

Result<NodeId> PanelView::view(ui::FrameScene& f, float scale, std::uint32_t width, std::uint32_t height) {
    UiMetrics m = dark_ ? UiMetrics::dark(scale) : UiMetrics{};
    m.scale = scale;
    const float s = scale;
    const Color panel_fill = dark_ ? Color::rgba(0x20, 0x22, 0x26) : Color::rgba(0xF3, 0xF4, 0xF6);
    const Color card_fill = dark_ ? Color::rgba(0x2C, 0x2F, 0x34) : Color::rgba(0xFF, 0xFF, 0xFF);
    const Color text_colour = dark_ ? Color::rgba(0xE8, 0xEA, 0xED) : Color::rgba(0x1F, 0x23, 0x28);
    const Color muted = dark_ ? Color::rgba(0x9A, 0xA0, 0xA6) : Color::rgba(0x6B, 0x72, 0x80);
    const Color white = Color::rgba(0xFF, 0xFF, 0xFF);
    std::vector<NodeId> sections;

    if (app_.editor()) {
        if (!editor_loaded_) {
            editor_.text = app_.editor()->text;
            editor_.caret = editor_.anchor = editor_.text.size();
            editor_.multiline = true;
            editor_loaded_ = true;
        }
        TRY_NODE(title, parts::text(f, m, text("menu.edit"), 15, 600, text_colour));
        text_field::TextFieldOptions o;
        o.state = &editor_;
        o.rows = 8;
        o.max_rows = 8;
        o.autofocus = true;
        TRY_NODE(field, text_field::text_field(f, o, m, "editor", std::nullopt, std::nullopt,
                                               to_app(message::CancelEdit{}), [](text_field::TextEdit e) {
                                                   return ui::Message::of(
                                                       ViewMessage{ViewMessage::Kind::EditorEdit, message::CloseMenu{}, std::move(e)});
                                               }));
        TRY_NODE(save, parts::text(f, m, text("editor.save"), 14, 600, white));
        layout::Style button;
        button.padding = {14 * s, 14 * s, 6 * s, 6 * s};
        button.flex_shrink = 0;
        TRY_NODE(save_button, f.scene.add_node(button, Content::box(parts::fill(m.accent_color, 6 * s)), {*save}));
        ui::Interactive click;
        click.click = to_app(message::SaveEdit{});
        click.cursor = ui::CursorKind::Hand;
        f.add_interactive(f.key("editor-save"), *save_button, std::move(click));
        TRY_NODE(cancel, parts::text(f, m, text("editor.cancel"), 14, 500, text_colour));
        TRY_NODE(cancel_button, f.scene.add_node(button, Content::box(parts::fill(m.control_fill, 6 * s)), {*cancel}));
        ui::Interactive cancel_click;
        cancel_click.click = to_app(message::CancelEdit{});
        f.add_interactive(f.key("editor-cancel"), *cancel_button, std::move(cancel_click));
        layout::Style buttons;
        buttons.gap = {8 * s, 8 * s};
        buttons.justify_content = layout::Distribute::End;
        TRY_NODE(row, f.scene.add_node(buttons, Content::none(), {*cancel_button, *save_button}));
        sections = {*title, *field, *row};
    } else {
        editor_loaded_ = false;
        if (search_.text != app_.query()) {
            search_.text = app_.query();
            search_.caret = search_.anchor = search_.text.size();
        }
        // The search bar: the field, then the kind filter.
        text_field::TextFieldOptions o;
        o.state = &search_;
        o.width = 260;
        o.rows = 1;
        o.filled = true;
        o.autofocus = true;
        o.placeholder = text("panel.search");
        TRY_NODE(field, text_field::text_field(f, o, m, "search", std::nullopt, to_app(message::ActivateSelection{}),
                                               to_app(message::HidePanel{}), [](text_field::TextEdit e) {
                                                   return ui::Message::of(
                                                       ViewMessage{ViewMessage::Kind::SearchEdit, message::CloseMenu{}, std::move(e)});
                                               }));
        std::vector<ui::Message> filters;
        for (std::uint8_t i = 0; i < 5; ++i)
            filters.push_back(to_app(message::SetFilter{static_cast<clipboard::store::KindFilter>(i)}));
        TRY_NODE(filter, tessaline::widgets::segmented(
                             f,
                             {{text("filter.all"), text("filter.text"), text("filter.code"), text("filter.image"),
                               text("filter.files")},
                              static_cast<std::size_t>(app_.filter()),
                              false},
                             m, "filter", std::move(filters)));
        std::vector<NodeId> bar_children{*field, *filter};
        if (app_.paused()) {
            TRY_NODE(paused, parts::text(f, m, text("panel.paused"), 12, 500, muted));
            bar_children.push_back(*paused);
        }
        layout::Style bar;
        bar.gap = {12 * s, 12 * s};
        bar.align_items = layout::Align::Center;
        bar.flex_shrink = 0;
        TRY_NODE(search_bar, f.scene.add_node(bar, Content::none(), bar_children));
        sections.push_back(*search_bar);

        // The cards, side by side, newest first.
        std::vector<NodeId> cards;
        const auto& items = app_.items();
        const std::int64_t now = now_ms_();
        for (std::size_t i = 0; i < items.size() && i < 40; ++i) {
            const auto& item = items[i];
            TRY_NODE(kind_label, parts::text(f, m, text(kind_key(item.kind)), 13, 600, white));
            TRY_NODE(time_label, parts::text(f, m, relative_time(now, item.updated_at), 12, 400, white));
            layout::Style left;
            left.flex_direction = layout::FlexDirection::Column;
            TRY_NODE(left_group, f.scene.add_node(left, Content::none(), {*kind_label, *time_label}));
            std::vector<NodeId> right_children;
            if (const std::string name = program_name(item.source); !name.empty()) {
                TRY_NODE(program, parts::text(f, m, name, 12, 400, white));
                right_children.push_back(*program);
            }
            layout::Style right;
            right.flex_direction = layout::FlexDirection::Column;
            right.align_items = layout::Align::End;
            TRY_NODE(right_group, f.scene.add_node(right, Content::none(), right_children));
            layout::Style header;
            header.padding = {10 * s, 10 * s, 6 * s, 6 * s};
            header.align_items = layout::Align::Center;
            header.justify_content = layout::Distribute::SpaceBetween;
            header.flex_shrink = 0;
            TRY_NODE(head, f.scene.add_node(header, Content::box(parts::fill(colour(kind_colour(item.kind, dark_)), 0)),
                                            {*left_group, *right_group}));
            std::string body_text;
            if (item.kind == ClipKind::Image || item.kind == ClipKind::Files) {
                const auto detail = app_.details().find(item.id);
                body_text = detail != app_.details().end() ? detail->second : std::string();
                if (item.kind == ClipKind::Files) body_text = preview(item.text) + "\n" + body_text;
            } else {
                body_text = preview(item.text);
            }
            std::vector<NodeId> body_children;
            if (const auto thumb = app_.thumbnails().find(item.id); thumb != app_.thumbnails().end()) {
                // The thumbnail fitted into the card, never enlarged.
                const float room_w = 200 * s, room_h = 150 * s;
                const float k = std::min({room_w / thumb->second->width(), room_h / thumb->second->height(), 1.0f});
                layout::Style picture;
                picture.size = {len(thumb->second->width() * k), len(thumb->second->height() * k)};
                picture.flex_shrink = 0;
                tessaline::BoxContent box;
                box.fill.value = tessaline::Fill::Image{thumb->second, false, 1, {}};
                TRY_NODE(picture_node, f.scene.add_node(picture, Content::box(box), {}));
                body_children.push_back(*picture_node);
            }
            TRY_NODE(body_label, wrapped(f, m, body_text, 13, text_colour, 200 * s));
            body_children.push_back(*body_label);
            layout::Style body;
            body.flex_direction = layout::FlexDirection::Column;
            body.gap = {6 * s, 6 * s};
            body.padding = {10 * s, 10 * s, 8 * s, 8 * s};
            body.flex_grow = 1;
            TRY_NODE(body_node, f.scene.add_node(body, Content::none(), body_children));
            f.scene.set_clip(*body_node, 0);
            const std::size_t chars = base::text::decode_utf32(item.text).size();
            TRY_NODE(footer_label,
                     parts::text(f, m,
                                 std::to_string(i + 1) + " · " +
                                     (item.kind == ClipKind::Image
                                          ? text(kind_key(item.kind))
                                          : text("panel.characters", {{"count", std::to_string(chars)}})),
                                 11, 400, muted));
            layout::Style footer;
            footer.padding = {10 * s, 10 * s, 6 * s, 8 * s};
            footer.flex_shrink = 0;
            TRY_NODE(foot, f.scene.add_node(footer, Content::none(), {*footer_label}));
            layout::Style card;
            card.flex_direction = layout::FlexDirection::Column;
            card.size.width = len(220 * s);
            card.flex_shrink = 0;
            const bool selected = i == app_.selected();
            auto fill = parts::fill(card_fill, 8 * s);
            if (selected) {
                fill.border = tessaline::Border{2 * s, m.accent_color};
            }
            TRY_NODE(card_node, f.scene.add_node(card, Content::box(fill), {*head, *body_node, *foot}));
            // The header's square corners are rounded by the card's clip.
            f.scene.set_clip(*card_node, 8 * s);
            ui::Interactive press;
            press.click = to_app(message::PasteItem{i});
            press.cursor = ui::CursorKind::Hand;
            f.add_interactive(ui::key::Builder(0).text("card").text(item.id).finish(), *card_node, std::move(press));
            cards.push_back(*card_node);
        }
        if (cards.empty()) {
            TRY_NODE(empty, parts::text(f, m, text(app_.query().empty() ? "panel.empty" : "panel.no_results"), 14, 400,
                                        muted));
            cards.push_back(*empty);
        }
        layout::Style list;
        list.gap = {10 * s, 10 * s};
        list.flex_grow = 1;
        TRY_NODE(list_node, f.scene.add_node(list, Content::none(), cards));
        f.scene.set_clip(*list_node, 0);
        sections.push_back(*list_node);
    }

    layout::Style root;
    root.flex_direction = layout::FlexDirection::Column;
    root.size = {len(static_cast<float>(width)), len(static_cast<float>(height))};
    root.padding = {14 * s, 14 * s, 12 * s, 12 * s};
    root.gap = {10 * s, 10 * s};
    return f.scene.add_node(root, Content::box(parts::fill(panel_fill, 0)), sections);
}

bool PanelView::update(const ui::Message& message) {
    const ViewMessage* m = message.get<ViewMessage>();
    if (!m) return true;
    switch (m->kind) {
    case ViewMessage::Kind::App: app_.handle_message(m->app); break;
    case ViewMessage::Kind::SearchEdit:
        text_field::edit::apply(search_, m->edit);
        app_.handle_message(message::SearchText{search_.text});
        break;
    case ViewMessage::Kind::EditorEdit:
        text_field::edit::apply(editor_, m->edit);
        app_.handle_message(message::EditorText{editor_.text});
        break;
    }
    return true;
}

}  // namespace veltrana::clipboard_app::view
