/*
 * Turns the App's state into the panel's scene and turns input on that scene back into App
 * messages. The view method picks one body for each frame: the item editor first, else the devices
 * page, else the search bar with the history cards, with the context menu added over the cards.
 * Elements carry messages built while the frame is built; update receives them, applies edits to
 * the view's own text fields and passes text and actions on to the App. The loaded flags decide
 * when a field is filled from the App again instead of keeping what was typed. The prepare method
 * has to run before the first list frame, since it supplies the fonts and the code family.
 */
#include "clipboard_app/view/panel.hpp"

#include <algorithm>

#include "clipboard_app/text.hpp"
#include "clipboard_app/view/card.hpp"
#include "clipboard_app/view/code_preview.hpp"
#include "clipboard_app/view/palette.hpp"
#include "clipboard_app/view/panel_parts.hpp"
#include "clipboard_app/view/relative_time.hpp"
#include "clipboard_app/view/search_bar.hpp"
#include "tessaline/text/font_library.hpp"
#include "tessaline/widgets/metrics.hpp"
#include "tessaline/widgets/scroll.hpp"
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
using clipboard::ClipKind;

namespace {

layout::Dimension len(float v) { return layout::Dimension::length(v); }

}  // namespace

// Built anew on each call from the theme, the accent pair and the backdrop flag, so a change of
// any of them shows in the next frame. The measures set here are unscaled units. The light set is
// default constructed without the scale, which is why the scale is stored separately for both
// sets.
UiMetrics PanelView::metrics(float scale) const {
    UiMetrics m = dark_ ? UiMetrics::dark(scale) : UiMetrics{};
    m.scale = scale;
    // The panel's own measures and motion: 14/20 text, 12 captions, 32 unit
    // controls with 4 unit corners, 83 ms fades, 167 ms moves that slow
    // down to their end.
    m.font_size = 14;
    m.line_height = 20;
    m.weight = 400;
    m.info_text_size = 12;
    m.corner_radius = 4;
    m.control_height = 32;
    m.state_transition = tessaline::Duration::from_millis(83);
    m.motion_transition = tessaline::Duration::from_millis(167);
    m.motion_easing = tessaline::Easing::cubic_bezier(0, 0, 0, 1);
    // The toolkit's widgets draw from the panel's palette, so that chips,
    // buttons, fields and menus share the panel's colours and accent.
    const Palette colours = palette(dark_, accent_pair_, backdrop_);
    m.text_color = colours.text;
    m.muted_text_color = colours.text_secondary;
    m.raised_text_color = colours.text;
    m.accent_color = colours.accent;
    m.on_accent = colours.on_accent;
    // Secondary buttons go without the palette's border here: their fill
    // takes the strong fill over it, so that they stand out on a card.
    m.control_fill = Color::over(colours.button, colours.fill_strong);
    // The hover colour is laid over the finished control fill, so this has to come after the line
    // that sets it.
    m.control_hover_fill = Color::over(m.control_fill, colours.hover);
    m.raised_fill = colours.control;
    m.field_fill = colours.control;
    m.popup_fill = colours.menu;
    m.border_color = colours.border;
    m.hover_fill = colours.hover;
    m.pressed_fill = colours.pressed;
    m.selected_row_text = colours.accent;
    m.focus_ring_color = colours.accent;
    m.shadow_color = colours.shadow;
    return m;
}

// Builds two columns: the device name and the device lists on the left, which take the spare
// width, and the pairing steps in a fixed column on the right. The first node that fails ends the
// whole page with its error.
Result<NodeId> PanelView::devices_page(ui::FrameScene& f, float scale) {
    UiMetrics m = metrics(scale);
    const float s = scale;
    const Color muted = m.muted_text_color;
    // Fills the name field once for each opening of the page. Without the flag every frame would
    // overwrite what the user is typing; view clears it while the page is closed. A running link's
    // name goes before the one in the settings.
    if (!devices_loaded_) {
        device_name_.text = app_.link().running() ? app_.link().device_name() : app_.settings().device_name;
        // Caret and anchor at the same place mean that nothing is selected; both go to the end of
        // the text.
        device_name_.caret = device_name_.anchor = device_name_.text.size();
        devices_loaded_ = true;
    }
    std::vector<NodeId> column;
    TRY_NODE(back, panel_button(f, m, "devices-back", "‹ " + text("devices.back"), to_app(message::CloseDevices{}), false));
    TRY_NODE(title, parts::text(f, m, text("devices.title"), 15, 600, m.text_color));
    // One row style shared by the heading, the name line, the device rows and the connect and
    // cancel buttons, so a change here moves them all.
    layout::Style line;
    line.gap = {10 * s, 10 * s};
    line.align_items = layout::Align::Center;
    line.flex_shrink = 0;
    TRY_NODE(head, f.scene.add_node(line, Content::none(), {*back, *title}));
    column.push_back(*head);

    TRY_NODE(name_label, parts::text(f, m, text("devices.this_device"), 13, 400, m.text_color));
    text_field::TextFieldOptions o;
    o.state = &device_name_;
    o.width = 220;
    o.rows = 1;
    // The save message holds a copy of the name as it is while this frame is built. An edit
    // therefore reaches the save only through a frame built after it.
    TRY_NODE(name_field, text_field::text_field(f, o, m, "device-name", std::nullopt,
                                                to_app(message::SaveDeviceName{device_name_.text}),
                                                to_app(message::CloseDevices{}), edits(ViewMessage::Kind::NameEdit)));
    TRY_NODE(save, panel_button(f, m, "device-name-save", text("devices.save_name"),
                                to_app(message::SaveDeviceName{device_name_.text}), true));
    TRY_NODE(name_line, f.scene.add_node(line, Content::none(), {*name_label, *name_field, *save}));
    column.push_back(*name_line);

    // Paired and nearby devices, as the running service knows them now.
    std::vector<clipboard_sync::PairedDevice> paired;
    std::vector<clipboard_sync::NearbyDevice> nearby;
    // Without a handle both lists stay empty, and the page still shows its headings and the line
    // for no nearby devices.
    if (auto* handle = app_.link().handle()) {
        paired = handle->paired_devices();
        nearby = handle->nearby_devices();
    }
    TRY_NODE(paired_title, parts::text(f, m, text("devices.paired"), 13, 600, m.text_color));
    column.push_back(*paired_title);
    for (const auto& device : paired) {
        TRY_NODE(name, parts::text(f, m, device.peer.name, 13, 400, m.text_color));
        // Only a connected device gets the accent colour; one that is connecting or unreachable
        // stays muted.
        const bool connected = device.state == clipboard_sync::ContactState::Connected;
        TRY_NODE(caption, parts::text(f, m, contact_caption(device, now_ms_()), 11, 400,
                                      connected ? m.accent_color : muted));
        layout::Style who;
        who.flex_direction = layout::FlexDirection::Column;
        TRY_NODE(who_node, f.scene.add_node(who, Content::none(), {*name, *caption}));
        // The device id makes the key differ from row to row, and the prefix keeps it apart from
        // the pair button of a nearby device with the same id.
        TRY_NODE(unpair, panel_button(f, m, "unpair-" + device.peer.device_id, text("devices.unpair"),
                                      to_app(message::Unpair{device.peer.device_id}), false));
        TRY_NODE(row, f.scene.add_node(line, Content::none(), {*who_node, *unpair}));
        column.push_back(*row);
    }
    TRY_NODE(nearby_title, parts::text(f, m, text("devices.nearby"), 13, 600, m.text_color));
    column.push_back(*nearby_title);
    if (nearby.empty()) {
        TRY_NODE(none, parts::text(f, m, text("devices.none_nearby"), 12, 400, muted));
        column.push_back(*none);
    }
    for (const auto& device : nearby) {
        TRY_NODE(name, parts::text(f, m, device.name, 13, 400, m.text_color));
        // Pairing from this list starts with the device's address filled in; the button for
        // entering an address sends the same message with an empty one.
        TRY_NODE(pair, panel_button(f, m, "pair-" + device.id, text("devices.pair"),
                                    to_app(message::BeginPairing{device.address.to_string()}), false));
        TRY_NODE(row, f.scene.add_node(line, Content::none(), {*name, *pair}));
        column.push_back(*row);
    }

    // The pairing panel beside the lists.
    std::vector<NodeId> pairing;
    // The App owns the form, and its kind alone picks the content: a code to read out, fields for
    // address and code, or the two buttons that start either way.
    const PairingForm& form = app_.pairing();
    if (form.kind == PairingForm::Kind::CodeShown) {
        TRY_NODE(hint, parts::text(f, m, text("devices.code_hint"), 12, 400, muted));
        TRY_NODE(code, parts::text(f, m, form.code, 28, 700, m.accent_color));
        TRY_NODE(cancel, panel_button(f, m, "pair-cancel", text("devices.cancel"), to_app(message::CancelPairing{}), false));
        pairing = {*hint, *code, *cancel};
    } else if (form.kind == PairingForm::Kind::AddressEntry) {
        // The App's address wins over the field's. One that comes from elsewhere, such as a nearby
        // device's button, replaces the text and puts the caret at its end. While the user types,
        // update sends each edit to the App, so the two agree and the caret stays where it is.
        if (address_.text != form.address) {
            address_.text = form.address;
            address_.caret = address_.anchor = address_.text.size();
        }
        text_field::TextFieldOptions a;
        a.state = &address_;
        a.width = 240;
        a.rows = 1;
        a.placeholder = text("devices.address");
        // This field is given no connect message; connecting is sent from the code field or from
        // the button.
        TRY_NODE(address, text_field::text_field(f, a, m, "pair-address", std::nullopt, std::nullopt,
                                                 to_app(message::CancelPairing{}), edits(ViewMessage::Kind::AddressEdit)));
        text_field::TextFieldOptions c;
        c.state = &code_;
        c.width = 240;
        c.rows = 1;
        c.placeholder = text("devices.code");
        TRY_NODE(code, text_field::text_field(f, c, m, "pair-code", std::nullopt, to_app(message::ConnectPairing{}),
                                              to_app(message::CancelPairing{}), edits(ViewMessage::Kind::CodeEdit)));
        TRY_NODE(connect, panel_button(f, m, "pair-connect", text("devices.connect"), to_app(message::ConnectPairing{}), true));
        TRY_NODE(cancel, panel_button(f, m, "pair-cancel", text("devices.cancel"), to_app(message::CancelPairing{}), false));
        TRY_NODE(buttons, f.scene.add_node(line, Content::none(), {*connect, *cancel}));
        pairing = {*address, *code, *buttons};
    } else {
        TRY_NODE(show, panel_button(f, m, "pair-show-code", text("devices.show_code"), to_app(message::ShowPairingCode{}), true));
        TRY_NODE(enter, panel_button(f, m, "pair-enter-address", text("devices.enter_address"),
                                     to_app(message::BeginPairing{""}), false));
        pairing = {*show, *enter};
    }
    // The status goes below whichever of the three contents is shown, so an error stays visible
    // when the form changes kind.
    if (!app_.device_status().empty()) {
        TRY_NODE(status, parts::text(f, m, app_.device_status(), 12, 500, Color::rgba(0xC0, 0x39, 0x2B)));
        pairing.push_back(*status);
    }
    layout::Style stack;
    stack.flex_direction = layout::FlexDirection::Column;
    stack.gap = {8 * s, 8 * s};
    stack.flex_grow = 1;
    TRY_NODE(lists, f.scene.add_node(stack, Content::none(), column));
    // Starts as a copy of the list column's style, keeping its direction and gap, then stops
    // growing and takes a fixed width: at scale 1.5 that is 300 * 1.5 = 450 pixels.
    layout::Style side = stack;
    side.flex_grow = 0;
    side.size.width = len(300 * s);
    side.padding = {12 * s, 12 * s, 10 * s, 10 * s};
    TRY_NODE(side_node, f.scene.add_node(side, Content::box(parts::fill(m.raised_fill, 8 * s)), pairing));
    layout::Style page;
    page.gap = {16 * s, 16 * s};
    page.flex_grow = 1;
    return f.scene.add_node(page, Content::none(), {*lists, *side_node});
}

// Reads the App's menu without testing it, so it may be called only while a menu is open; view
// checks that first. The card is placed absolutely and takes no room from the sections beside it.
Result<NodeId> PanelView::context_menu(ui::FrameScene& f, float scale) {
    UiMetrics m = metrics(scale);
    const float s = scale;
    const auto& menu = *app_.context_menu();
    std::vector<NodeId> entries;
    // The index in this array is the action number sent to the App, so the order here and the
    // App's reading of the numbers have to change together.
    const char* keys[] = {"menu.paste", "menu.copy", "menu.edit", "menu.delete"};
    // The row is tested against the item count before it is used as an index. A row past the end,
    // say 5 of 5 items, counts as not editable, as do images and files.
    const bool editable = menu.row < app_.items().size() && app_.items()[menu.row].kind != ClipKind::Image &&
                          app_.items()[menu.row].kind != ClipKind::Files;
    for (std::uint64_t action = 0; action < 4; ++action) {
        // Skipping leaves the other numbers alone: for an image the entries are 0, 1 and 3, and
        // delete still sends 3.
        if (action == 2 && !editable) continue;
        TRY_NODE(label, parts::text(f, m, text(keys[action]), 13, 400,
                                    action == 3 ? Color::rgba(0xC0, 0x39, 0x2B) : m.text_color));
        layout::Style entry;
        entry.padding = {12 * s, 12 * s, 6 * s, 6 * s};
        entry.flex_shrink = 0;
        TRY_NODE(node, f.scene.add_node(entry, Content::none(), {*label}));
        ui::Interactive press;
        press.click = to_app(message::MenuAction{action});
        // Keyed by action number and not by place in the menu, so delete has the same key whether
        // or not edit is shown above it.
        f.add_interactive(ui::key::Builder(0).text("menu").number(action).finish(), *node, std::move(press));
        entries.push_back(*node);
    }
    layout::Style card;
    card.position = layout::Position::Absolute;
    // The menu's position is used as it stands while the other measures are multiplied by the
    // scale, so it has to be in scaled pixels already.
    card.inset.left = len(menu.x);
    card.inset.top = len(menu.y);
    card.flex_direction = layout::FlexDirection::Column;
    card.padding = {0, 0, 4 * s, 4 * s};
    card.size.width = len(140 * s);
    TRY_NODE(card_node, f.scene.add_node(card, Content::box(parts::fill(m.popup_fill, 8 * s)), entries));
    tessaline::Shadow shadow;
    shadow.offset_y = 2 * s;
    shadow.blur = 10 * s;
    shadow.color = m.shadow_color;
    f.scene.set_shadows(*card_node, {shadow});
    return card_node;
}

// Called for each frame, with width and height in pixels and scale for the measures given in
// units. Besides building nodes it brings the view's field states in line with the App, so the
// order matters: the fields are synchronised before they are drawn.
Result<NodeId> PanelView::view(ui::FrameScene& f, float scale, std::uint32_t width, std::uint32_t height) {
    UiMetrics m = metrics(scale);
    const float s = scale;
    const Palette colours = palette(dark_, accent_pair_, backdrop_);
    const Color panel_fill = colours.background;
    const Color card_fill = colours.surface;
    const Color text_colour = dark_ ? Color::rgba(0xE8, 0xEA, 0xED) : Color::rgba(0x1F, 0x23, 0x28);
    const Color muted = dark_ ? Color::rgba(0x9A, 0xA0, 0xA6) : Color::rgba(0x6B, 0x72, 0x80);
    // The App clears the query when the panel opens: the field follows.
    if (search_.text != app_.query()) {
        // Starting from an empty state also drops the old selection and any unfinished input
        // method text. Ordinary typing does not come here, since update has already given the App
        // the same text.
        search_ = {};
        search_.text = app_.query();
        search_.caret = search_.anchor = search_.text.size();
    }
    std::vector<NodeId> sections;

    // Forgets the loaded name as soon as the page is closed, so the next opening reads it afresh
    // and drops an unsaved edit.
    if (!app_.devices_open()) devices_loaded_ = false;
    if (app_.devices_open() && !app_.editor()) {
        TRY_NODE(page, devices_page(f, scale));
        sections.push_back(*page);
    } else if (app_.editor()) {
        // The item's text is copied in only when editing starts; copying it on each frame would
        // send the caret to the end after every key. The flag is cleared by a frame that shows the
        // list.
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
        // No save message is given to the field; saving goes through the button below.
        TRY_NODE(field, text_field::text_field(f, o, m, "editor", std::nullopt, std::nullopt,
                                               to_app(message::CancelEdit{}), edits(ViewMessage::Kind::EditorEdit)));
        TRY_NODE(save, parts::text(f, m, text("editor.save"), 14, 600, m.on_accent));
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
        // The next edit has to load its own item's text and not show the last one's.
        editor_loaded_ = false;
        if (search_.text != app_.query()) {
            search_.text = app_.query();
            search_.caret = search_.anchor = search_.text.size();
        }
        const bool side = app_.edge() == clipboard::PanelEdge::Left || app_.edge() == clipboard::PanelEdge::Right;
        // The width inside the panel's padding: the bar's and the list's.
        const float room = static_cast<float>(width) - 28 * s;
        // The bar gets the width it may fill and reports whether it needed a second line, which
        // the card height below depends on.
        auto bar = search_bar(f, m, {app_, search_, colours, fonts_, room, side, app_.link().running()});
        // The bar's result holds more than a node, so TRY_NODE, which returns the failed variable
        // itself, is replaced by passing on the error alone.
        if (!bar) return veltrana::base::err(bar.error());
        sections.push_back(bar->node);

        // The cards, side by side, newest first.
        std::vector<NodeId> cards;
        const auto& items = app_.items();
        // The clock is read once here, so the ages on all cards of a frame are measured from the
        // same moment.
        const CardLook look{m, dark_, mono_family_, text_colour, muted, card_fill, now_ms_()};
        // Across the list: a side panel's cards take its width, a top or
        // bottom panel's its height, less what the bar and the padding
        // take (and the chips' own line when they need one).
        const float extent = side ? room
                                  : static_cast<float>(height) - 72 * s -
                                        (bar->two_lines ? (m.control_height + 10) * s : 0);
        // At most 40 cards are built, which bounds the work of a frame. For a top panel 300 pixels
        // high at scale 1 the extent is 300 - 72 = 228, or 228 - 42 = 186 when the bar takes two
        // lines.
        for (std::size_t i = 0; i < items.size() && i < 40; ++i) {
            TRY_NODE(card_node, card(f, look, app_, items[i], i, side, extent));
            cards.push_back(*card_node);
        }
        // A single line of text stands in for the cards, and its wording tells an empty history
        // from a search that found nothing.
        if (cards.empty()) {
            TRY_NODE(empty, parts::text(f, m, text(app_.query().empty() ? "panel.empty" : "panel.no_results"), 14, 400,
                                        muted));
            cards.push_back(*empty);
        }
        // The cards side by side across a top or bottom panel, one above
        // the other along a side, moved by the list's scroll offset. The
        // key changes with each new search, which starts at the beginning.
        const bool vertical = app_.edge() == clipboard::PanelEdge::Left || app_.edge() == clipboard::PanelEdge::Right;
        const ui::WidgetKey list_key = ui::key::Builder(0).text("list").number(app_.list_generation()).finish();
        layout::Style rows;
        rows.flex_direction = vertical ? layout::FlexDirection::Column : layout::FlexDirection::Row;
        rows.gap = {10 * s, 10 * s};
        // The cards keep their full length and overflow the list, which is what gives the scroll
        // area something to scroll.
        rows.flex_shrink = 0;
        // Across a top or bottom panel the cards take the list's height.
        rows.flex_grow = 1;
        TRY_NODE(rows_node, f.scene.add_node(rows, Content::none(), cards));
        layout::Style list;
        list.flex_grow = 1;
        list.flex_shrink = 1;
        // With a zero basis the list's size comes from the space the bar leaves over and not from
        // the length of its cards.
        list.flex_basis = len(0);
        TRY_NODE(list_node, tessaline::widgets::scroll_area(f, m, list, !vertical, list_key, *rows_node));
        sections.push_back(*list_node);
    }

    // The first test is what allows context_menu to read the menu. An open editor or devices page
    // hides the menu without closing it.
    if (app_.context_menu() && !app_.editor() && !app_.devices_open()) {
        TRY_NODE(menu, context_menu(f, scale));
        sections.push_back(*menu);
    }
    layout::Style root;
    root.flex_direction = layout::FlexDirection::Column;
    root.size = {len(static_cast<float>(width)), len(static_cast<float>(height))};
    // The 14 units left and right add up to the 28 taken off the width for the bar and the list,
    // and the 12 above and below are part of the 72 taken off the height. Change them together.
    root.padding = {14 * s, 14 * s, 12 * s, 12 * s};
    root.gap = {10 * s, 10 * s};
    TRY_NODE(root_node, f.scene.add_node(root, Content::box(parts::fill(panel_fill, 0)), sections));
    // The keys no field took: Up and Down move the selection, Enter pastes
    // it (the editor keeps those for its text), Escape closes the editor or
    // steps back (menu, devices page, then the panel itself).
    ui::Interactive keys;
    // The handler takes a copy of this flag and refers to nothing in the view, so it answers for
    // the state this frame was built in.
    const bool editing = app_.editor().has_value();
    keys.key_handler = [editing](const ui::KeyInput& k) -> std::optional<ui::Message> {
        // Tested before the editing check, because Escape has a meaning in both states while the
        // other keys are left alone during editing.
        if (k.key.code == ui::Key::Escape)
            return editing ? to_app(message::CancelEdit{}) : to_app(message::HidePanel{});
        if (editing) return std::nullopt;
        switch (k.key.code) {
        case ui::Key::Enter: return to_app(message::ActivateSelection{});
        case ui::Key::Up: return to_app(message::MoveSelection{false});
        case ui::Key::Down: return to_app(message::MoveSelection{true});
        default: return std::nullopt;
        }
    };
    f.add_interactive(root_key(), *root_node, std::move(keys));
    return root_node;
}

// Only the unreachable state leaves the switch, and it then needs a last seen time to say since
// when. Without one the caption is the plain unreachable text.
std::string contact_caption(const clipboard_sync::PairedDevice& device, std::int64_t now_ms) {
    switch (device.state) {
    case clipboard_sync::ContactState::Connected: return text("devices.connected");
    case clipboard_sync::ContactState::Connecting: return text("devices.connecting");
    case clipboard_sync::ContactState::Unreachable: break;
    }
    if (!device.peer.last_seen) return text("devices.unreachable");
    return text("devices.unreachable_since", {{"time", relative_time(now_ms, *device.peer.last_seen)}});
}

// Keeps a pointer to the fonts for the search bar, so they have to live as long as frames are
// built.
void PanelView::prepare(tessaline::Fonts& fonts) {
    fonts_ = &fonts;
    // The system library holds the UI faces only: the first code family
    // installed is loaded here.
    for (const std::string& family : mono_families()) {
        // A family without font files is passed over and the search ends at the first one that has
        // some. If none is installed nothing is loaded, and the chain below is still set.
        const std::vector<std::string> files = tessaline::fonts::system_font_file(family);
        if (files.empty()) continue;
        fonts.load_font_files(files);
        break;
    }
    // The code family's number comes from this table, so the fonts must be given the same table.
    // It is filled first and handed over last.
    auto table = std::make_shared<tessaline::FamilyTable>(tessaline::fonts::default_families());
    mono_family_ = table->intern(mono_families());
    fonts.set_family_chain(std::move(table));
}

// Gives no key while the cards are hidden or the selection is out of range, as with an empty list,
// where 0 >= 0 holds. The key comes from the item's id, so it stays the same when newer items push
// the card along.
std::optional<ui::WidgetKey> PanelView::highlight() const {
    if (app_.editor() || app_.devices_open() || app_.selected() >= app_.items().size()) return std::nullopt;
    return card_key(app_.items()[app_.selected()].id);
}

// Returns true on every path, even for a message that is not the view's own, which is otherwise
// ignored.
bool PanelView::update(const ui::Message& message) {
    const ViewMessage* m = message.get<ViewMessage>();
    if (!m) return true;
    switch (m->kind) {
    case ViewMessage::Kind::App: app_.handle_message(m->app); break;
    case ViewMessage::Kind::SearchEdit: {
        // The hot key's letter repeating while still held is not typed.
        if (app_.hot_key_held()) break;
        // Across a top or bottom panel, Left and Right in an empty field
        // walk the cards.
        const auto* key = std::get_if<text_field::TextEdit::Key>(&m->edit.value);
        // The key pointer is null for edits that are not key presses, so those go straight to the
        // field.
        const bool across = app_.edge() == clipboard::PanelEdge::Top || app_.edge() == clipboard::PanelEdge::Bottom;
        // Unfinished input method text counts as content: the arrows then stay with the field even
        // though its committed text is empty.
        if (key && across && search_.text.empty() && search_.preedit.empty() &&
            (key->input.key.code == ui::Key::Left || key->input.key.code == ui::Key::Right)) {
            // Right gives true and moves forward, Left gives false and moves back, matching Down
            // and Up in the root's key handler.
            app_.handle_message(message::MoveSelection{key->input.key.code == ui::Key::Right});
            break;
        }
        // The edit is applied first so that the App gets the resulting text. If the App's query
        // were left behind, the next frame would see a difference and reset the field.
        text_field::edit::apply(search_, m->edit);
        app_.handle_message(message::SearchText{search_.text});
        break;
    }
    case ViewMessage::Kind::EditorEdit:
        // The App is kept up to date with each edit, which is why the save message carries no
        // text.
        text_field::edit::apply(editor_, m->edit);
        app_.handle_message(message::EditorText{editor_.text});
        break;
    // The name stays in the view until it is saved; the App sees it only in the save message.
    case ViewMessage::Kind::NameEdit: text_field::edit::apply(device_name_, m->edit); break;
    case ViewMessage::Kind::AddressEdit:
    case ViewMessage::Kind::CodeEdit:
        // Both fields are sent whichever one changed, so the message describes the whole form. The
        // address has to reach the App, or the next frame would put the old one back.
        text_field::edit::apply(m->kind == ViewMessage::Kind::AddressEdit ? address_ : code_, m->edit);
        app_.handle_message(message::PairingFields{address_.text, code_.text});
        break;
    }
    return true;
}

}  // namespace veltrana::clipboard_app::view
