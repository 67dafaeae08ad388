#include "clipboard_app/view/card.hpp"

#include <algorithm>
#include <cmath>

#include "clipboard_app/text.hpp"
#include "clipboard_app/view/code_preview.hpp"
#include "clipboard_app/view/glyphs.hpp"
#include "clipboard_app/view/panel_parts.hpp"
#include "clipboard_app/view/relative_time.hpp"
#include "tessaline/widgets/controls.hpp"
#include "tessaline/widgets/tips.hpp"
#include "veltrana-base/text/utf8.hpp"

namespace veltrana::clipboard_app::view {

namespace ui = tessaline::ui;
namespace layout = tessaline::layout;
namespace parts = tessaline::widgets::parts;
using tessaline::Color;
using tessaline::Content;
using tessaline::NodeId;
using tessaline::Result;
using tessaline::widgets::UiMetrics;
using clipboard::ClipKind;

namespace {

layout::Dimension len(float v) { return layout::Dimension::length(v); }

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

std::string program_name(const std::string& source) {
    const std::size_t slash = source.find_last_of("/\\");
    std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

// The lines of a list of paths: each ends at "\n", a last one without it
// counts when it is not empty.
std::size_t line_count(std::string_view text) {
    const auto breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    return breaks + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

// The footer's size line: a picture's size from the details, a file list's
// count with its total size when known, a text's length in characters.
std::string size_line(const App& app, const clipboard::store::StoredItem& item) {
    const auto detail = app.details().find(item.id);
    const bool has_detail = detail != app.details().end();
    switch (item.kind) {
    case ClipKind::Image: return has_detail ? detail->second : std::string();
    case ClipKind::Files: {
        std::string line = text("panel.file_count", {{"count", std::to_string(line_count(item.text))}});
        if (has_detail) line += " · " + detail->second;
        return line;
    }
    case ClipKind::Text:
    case ClipKind::Rich:
    case ClipKind::Code: break;
    }
    return text("panel.characters", {{"count", std::to_string(base::text::decode_utf32(item.text).size())}});
}

// One line that ends in "…" where it is cut: `width` pixels wide, or with
// none as wide as its row leaves it (never wider than its text).
Result<NodeId> one_line(ui::FrameScene& f, const UiMetrics& m, std::string text, float size, std::uint16_t weight,
                        Color color, std::optional<float> width) {
    tessaline::TextStyle style = text_style(m, size, weight, color);
    style.ellipsize = true;
    layout::Style line;
    if (width) {
        line.size.width = len(*width);
        line.flex_shrink = 0;
    } else {
        line.min_size.width = len(0);
        line.flex_shrink = 1;
    }
    return f.scene.add_node(line, Content::text(std::move(text), style), {});
}

// A card's square glyph button; its name shows as a tip above it while
// the pointer is over it.
Result<NodeId> glyph_button(ui::FrameScene& f, const UiMetrics& m, ui::WidgetKey key,
                            std::shared_ptr<const tessaline::Icon> glyph, std::string tip, ui::Message click) {
    const float s = m.scale;
    const tessaline::widgets::WidgetState state = tessaline::widgets::WidgetState::of(f.interaction(), key);
    TRY_NODE(icon, f.scene.add_node({}, Content::icon(std::move(glyph), 16 * s, m.text_color), {}));
    layout::Style button;
    button.size = {len(28 * s), len(28 * s)};
    button.align_items = layout::Align::Center;
    button.justify_content = layout::Distribute::Center;
    button.flex_shrink = 0;
    const Color fill = state.pressed ? m.pressed_fill : state.hovered ? m.hover_fill : Color::rgba(0, 0, 0, 0);
    TRY_NODE(node, f.scene.add_node(button, Content::box(parts::fill(fill, m.corner_radius * s)), {*icon}));
    parts::state_transition(f, *node, key, m.state_transition);
    ui::Interactive press;
    press.click = std::move(click);
    press.cursor = ui::CursorKind::Hand;
    f.add_interactive(key, *node, std::move(press));
    if (auto shown = tessaline::widgets::tooltip(f, m, root_key(), key, std::move(tip)); !shown)
        return veltrana::base::err(shown.error());
    return node;
}

// The program's icon on a white tile, 18 units square.
Result<NodeId> source_badge(ui::FrameScene& f, const UiMetrics& m, const tessaline::Fill& icon) {
    const float s = m.scale;
    layout::Style picture;
    picture.size = {len(18 * s), len(18 * s)};
    picture.flex_shrink = 0;
    tessaline::BoxContent box;
    box.fill = icon;
    TRY_NODE(picture_node, f.scene.add_node(picture, Content::box(box), {}));
    layout::Style tile;
    tile.padding = {2 * s, 2 * s, 2 * s, 2 * s};
    tile.flex_shrink = 0;
    return f.scene.add_node(tile, Content::box(parts::fill(Color::rgba(0xFF, 0xFF, 0xFF), 4 * s)), {*picture_node});
}

}  // namespace

float thumbnail_scale(float room_width, float room_height, float width, float height, float scale) {
    // A ratio that is not a number (an empty picture) gives way to the others.
    const auto smaller = [](float a, float b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b); };
    return smaller(smaller(room_width / width, room_height / height), scale);
}

std::uint32_t kind_colour(ClipKind kind, bool dark) {
    switch (kind) {
    case ClipKind::Text: return dark ? 0x2F5240 : 0x3F6F52;
    case ClipKind::Rich: return dark ? 0x27514F : 0x2F7072;
    case ClipKind::Code: return dark ? 0x454370 : 0x5D5A96;
    case ClipKind::Image: return dark ? 0x6B4A2F : 0x96603A;
    case ClipKind::Files: return dark ? 0x2F4E6E : 0x3D6A99;
    }
    return 0x3F6F52;
}

Result<NodeId> card(ui::FrameScene& f, const CardLook& look, const App& app, const clipboard::store::StoredItem& item,
                    std::size_t index, bool side, float extent) {
    const UiMetrics& m = look.m;
    const float s = m.scale;
    // Along a side a card is as wide as the list and of a fixed height;
    // across a top or bottom panel it is of a fixed width and as tall as
    // the list. Either way the body's lines cannot push it: the body's room
    // is what its padding, the header and the footer leave.
    const float card_width = side ? extent : 260 * s;
    const float card_height = side ? 200 * s : extent;
    const float body_width = card_width - 20 * s;
    const float body_height = std::max(card_height - 110 * s, 20 * s);
    const Color white = Color::rgba(0xFF, 0xFF, 0xFF);
    TRY_NODE(kind_label, parts::text(f, m, text(kind_key(item.kind)), 13, 600, white));
    TRY_NODE(time_label, parts::text(f, m, relative_time(look.now_ms, item.updated_at), 12, 400, white));
    layout::Style left;
    left.flex_direction = layout::FlexDirection::Column;
    left.flex_shrink = 0;
    TRY_NODE(left_group, f.scene.add_node(left, Content::none(), {*kind_label, *time_label}));
    // The program's icon over its name; the name keeps to the room
    // the kind leaves and ends in "…" there, its start readable.
    std::vector<NodeId> right_children;
    if (const tessaline::Fill* icon = app.source_icon(item.source)) {
        TRY_NODE(badge, source_badge(f, m, *icon));
        right_children.push_back(*badge);
    }
    if (const std::string name = program_name(item.source); !name.empty()) {
        TRY_NODE(program, one_line(f, m, name, 12, 400, white, std::nullopt));
        layout::Style name_row;
        name_row.justify_content = layout::Distribute::End;
        name_row.align_self = layout::Align::Stretch;
        name_row.min_size.width = len(0);
        TRY_NODE(program_row, f.scene.add_node(name_row, Content::none(), {*program}));
        right_children.push_back(*program_row);
    }
    layout::Style right;
    right.flex_direction = layout::FlexDirection::Column;
    right.align_items = layout::Align::End;
    right.gap = {2 * s, 2 * s};
    right.flex_shrink = 1;
    right.min_size.width = len(0);
    right.margin.left = len(8 * s);
    TRY_NODE(right_group, f.scene.add_node(right, Content::none(), right_children));
    layout::Style header;
    header.padding = {10 * s, 10 * s, 6 * s, 6 * s};
    header.align_items = layout::Align::Center;
    header.justify_content = layout::Distribute::SpaceBetween;
    header.flex_shrink = 0;
    // Room for a badge over the name on every card, so that the
    // bodies of cards side by side start on one line.
    header.min_size.height = len(51 * s);
    TRY_NODE(head, f.scene.add_node(header, Content::box(parts::fill(colour(kind_colour(item.kind, look.dark)), 0)),
                                    {*left_group, *right_group}));
    std::vector<NodeId> body_children;
    if (item.kind == ClipKind::Image) {
        // The thumbnail fitted into the body's room, never enlarged; a faint
        // frame shows the edges of pictures with white margins.
        if (const auto thumb = app.thumbnails().find(item.id); thumb != app.thumbnails().end()) {
            const float k = thumbnail_scale(body_width, body_height, static_cast<float>(thumb->second->width()),
                                      static_cast<float>(thumb->second->height()), s);
            layout::Style picture;
            picture.size = {len(thumb->second->width() * k), len(thumb->second->height() * k)};
            picture.flex_shrink = 0;
            tessaline::BoxContent box;
            box.fill.value = tessaline::Fill::Image{thumb->second, false, 1, {}};
            box.border = tessaline::Border{1 * s, Color::rgba(128, 128, 128, 40)};
            TRY_NODE(picture_node, f.scene.add_node(picture, Content::box(box), {}));
            body_children.push_back(*picture_node);
        }
    } else if (item.kind == ClipKind::Code) {
        TRY_NODE(code_block, code_preview(f, m, item.text, look.mono_family, look.text, look.dark, body_width));
        body_children.push_back(*code_block);
    } else if (item.kind == ClipKind::Files) {
        // One name a line, shortened with "…" when too wide.
        for (std::string& name : file_names(item.text)) {
            TRY_NODE(name_node, one_line(f, m, std::move(name), 14, 500, look.text, body_width));
            body_children.push_back(*name_node);
        }
    } else {
        TRY_NODE(body_label, text_preview(f, m, item.text, look.text, body_width));
        body_children.push_back(*body_label);
    }
    layout::Style body;
    body.flex_direction = layout::FlexDirection::Column;
    body.padding = {10 * s, 10 * s, 8 * s, 8 * s};
    if (item.kind == ClipKind::Image) {
        body.align_items = layout::Align::Center;
        body.justify_content = layout::Distribute::Center;
    }
    // Exactly the height header and footer leave: the lines that do
    // not fit are cut, the footer stays.
    body.flex_grow = 1;
    body.flex_shrink = 1;
    body.flex_basis = len(0);
    body.min_size = {len(0), len(0)};
    TRY_NODE(body_node, f.scene.add_node(body, Content::none(), body_children));
    f.scene.set_clip(*body_node, 0);
    TRY_NODE(index_label, parts::text(f, m, std::to_string(index + 1), 12, 400, look.muted));
    TRY_NODE(size_label, parts::text(f, m, size_line(app, item), 12, 400, look.muted));
    layout::Style meta;
    meta.gap = {8 * s, 8 * s};
    meta.align_items = layout::Align::Center;
    meta.min_size.width = len(0);
    TRY_NODE(meta_group, f.scene.add_node(meta, Content::none(), {*index_label, *size_label}));
    // Paste, or only copy: the two ways a card's item goes back.
    TRY_NODE(paste_button, glyph_button(f, m, ui::key::Builder(0).text("paste").text(item.id).finish(),
                                        std::make_shared<PasteGlyph>(), text("menu.paste"),
                                        to_app(message::PasteItem{index})));
    TRY_NODE(copy_button, glyph_button(f, m, ui::key::Builder(0).text("copy").text(item.id).finish(),
                                       std::make_shared<CopyGlyph>(), text("menu.copy"),
                                       to_app(message::CopyItem{index})));
    layout::Style buttons;
    buttons.gap = {4 * s, 4 * s};
    buttons.flex_shrink = 0;
    TRY_NODE(button_group, f.scene.add_node(buttons, Content::none(), {*paste_button, *copy_button}));
    layout::Style footer;
    footer.padding = {6 * s, 6 * s, 4 * s, 4 * s};
    footer.align_items = layout::Align::Center;
    footer.justify_content = layout::Distribute::SpaceBetween;
    footer.flex_shrink = 0;
    TRY_NODE(foot, f.scene.add_node(footer, Content::none(), {*meta_group, *button_group}));
    layout::Style card;
    card.flex_direction = layout::FlexDirection::Column;
    card.size = {len(card_width), len(card_height)};
    card.flex_shrink = 0;
    const bool selected = index == app.selected();
    auto fill = parts::fill(look.fill, 8 * s);
    if (selected) {
        fill.border = tessaline::Border{2 * s, m.accent_color};
    }
    TRY_NODE(card_node, f.scene.add_node(card, Content::box(fill), {*head, *body_node, *foot}));
    // The header's square corners are rounded by the card's clip.
    f.scene.set_clip(*card_node, 8 * s);
    ui::Interactive press;
    press.click = to_app(message::PasteItem{index});
    // A secondary press opens the item's menu where it happened.
    press.context_handler = [index](float x, float y) -> std::optional<ui::Message> {
        return to_app(message::OpenMenu{index, x, y});
    };
    press.cursor = ui::CursorKind::Hand;
    f.add_interactive(card_key(item.id), *card_node, std::move(press));
    return card_node;
}

}  // namespace veltrana::clipboard_app::view
