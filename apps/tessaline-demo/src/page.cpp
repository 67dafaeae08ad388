/*
 * Draws a page of sample controls from one DemoState and changes that state in answer to the
 * controls' messages. view builds the whole scene again at each call, giving the controls the
 * values to show and the messages to send; update applies such a message, and the next view shows
 * the result. Hover, focus and scroll offset are not in DemoState: they come from the frame's
 * interaction record, which finds a control by its key, so keys must stay the same from frame to
 * frame. When a report folder is set, view first writes out what the state and that record hold.
 */
#include "page.hpp"

#include <cmath>
#include <fstream>
#include <sstream>

#include "tessaline/host/clipboard.hpp"
#include "tessaline/widgets/controls.hpp"
#include "tessaline/widgets/popup_list.hpp"
#include "tessaline/widgets/tips.hpp"
#include "tessaline/widgets/text_field/text_field.hpp"

namespace tessaline::demo {
using widgets::UiMetrics;
namespace parts = widgets::parts;
namespace {

layout::Dimension len(float v) { return layout::Dimension::length(v); }

// Wraps a Msg so that update can take it out again with get<Msg>. What value means depends on the
// kind: a switch number for Toggle, a signed step for Step, a position for Choose and Select.
ui::Message make(Msg::Kind kind, int value = 0) {
    Msg m;
    m.kind = kind;
    m.value = value;
    return ui::Message::of(m);
}

Result<NodeId> button(ui::FrameScene& f, const UiMetrics& m, std::string_view key, std::string text, ui::Message click) {
    // The same key looks up the button's hover, press and focus state here and registers the node
    // at the end. With two different keys the button would never show its own state.
    const ui::WidgetKey k = f.key(key);
    const widgets::WidgetState st = widgets::WidgetState::of(f.interaction(), k);
    auto label = parts::text(f, m, std::move(text), m.font_size - 1, 500, m.text_color);
    if (!label) return label;
    std::vector<NodeId> children{*label};
    // Gets the child list because the ring is a further child beside the label, so this must run
    // before add_node takes the children.
    if (auto ring = parts::append_focus_ring(f, m, st.focus_visible, m.corner_radius * m.scale, children); !ring)
        return veltrana::base::err(ring.error());
    layout::Style s;
    s.size.height = len(m.control_height * m.scale);
    s.padding = {12 * m.scale, 12 * m.scale, 0, 0};
    s.align_items = layout::Align::Center;
    s.flex_shrink = 0;
    // Pressed is tested before hovered, since a button held under the pointer is usually both. The
    // pressed colour is laid over the normal fill, while the hover colour replaces it.
    const Color fill = st.pressed ? Color::over(m.control_fill, m.pressed_fill)
                                  : st.hovered ? m.control_hover_fill : m.control_fill;
    auto node = f.scene.add_node(s, Content::box(parts::fill(fill, m.corner_radius * m.scale)), children);
    if (!node) return node;
    parts::state_transition(f, *node, k, m.state_transition);
    ui::Interactive r;
    r.click = std::move(click);
    r.focusable = true;
    r.cursor = ui::CursorKind::Hand;
    f.add_interactive(k, *node, std::move(r));
    return node;
}

// A horizontal slider 0..100: press or drag anywhere on its track.
Result<NodeId> slider(ui::FrameScene& f, const UiMetrics& m, int value) {
    const float s = m.scale;
    const ui::WidgetKey k = f.key("volume");
    const widgets::WidgetState st = widgets::WidgetState::of(f.interaction(), k);
    const float width = 200 * s;
    layout::Style bar;
    bar.position = layout::Position::Absolute;
    bar.inset.left = len(0);
    bar.inset.top = len(8 * s);
    // The filled part grows with the value: at 37 and scale 1 it is 74 of the 200 units wide.
    bar.size = {len(width * static_cast<float>(value) / 100.0f), len(4 * s)};
    auto filled = f.scene.add_node(bar, Content::box(parts::fill(m.accent_color, 2 * s)), {});
    if (!filled) return filled;
    layout::Style knob;
    knob.position = layout::Position::Absolute;
    // Taking off half the knob's width of 16 puts its centre at the end of the filled part. At
    // value 50 and scale 1 the left edge is 92 and the centre 100; at 0 the knob reaches 8 units
    // past the track's left end.
    knob.inset.left = len(width * static_cast<float>(value) / 100.0f - 8 * s);
    knob.inset.top = len(2 * s);
    // The knob spans 2 to 18 and the bar 8 to 12, so both are centred on 10, the middle of the
    // track's height of 20.
    knob.size = {len(16 * s), len(16 * s)};
    auto knob_node = f.scene.add_node(knob, Content::box(parts::fill(m.knob_fill, 8 * s)), {});
    if (!knob_node) return knob_node;
    Shadow shadow;
    shadow.offset_y = s;
    shadow.blur = 3 * s;
    shadow.color = m.shadow_color;
    f.scene.set_shadows(*knob_node, {shadow});
    std::vector<NodeId> children{*filled, *knob_node};
    if (auto ring = parts::append_focus_ring(f, m, st.focus_visible, 4 * s, children); !ring)
        return veltrana::base::err(ring.error());
    layout::Style track;
    track.size = {len(width), len(20 * s)};
    track.flex_shrink = 0;
    BoxContent groove;
    // The groove shares the filled bar's place and height and differs in width alone, so the two
    // stay aligned if bar changes.
    auto groove_style = bar;
    groove_style.size.width = len(width);
    auto groove_node = f.scene.add_node(groove_style, Content::box(parts::fill(m.control_fill, 2 * s)), {});
    if (!groove_node) return groove_node;
    // Goes in front of the other children so that the filled part and the knob are drawn over the
    // groove, although its node was created last.
    children.insert(children.begin(), *groove_node);
    auto t = f.scene.add_node(track, Content::none(), children);
    if (!t) return t;
    ui::Interactive r;
    r.focusable = true;
    r.cursor = ui::CursorKind::Hand;
    // The fraction is a position along the track: 0.374 becomes 37. A move that rounds to the
    // value already shown sends nothing, so a slow drag does not flood update. The value is
    // captured by copy and is right for this frame; the next view makes a new handler.
    r.drag_handler = [value](float fraction) -> std::optional<ui::Message> {
        const int v = static_cast<int>(std::lround(fraction * 100));
        if (v == value) return std::nullopt;
        return make(Msg::Slide, v);
    };
    // Left and Right move by 5 and stop at the ends: 98 goes to 100, and a further Right changes
    // nothing and sends no message. Other keys leave v as it was and also return nothing.
    r.key_handler = [value](const ui::KeyInput& key) -> std::optional<ui::Message> {
        int v = value;
        if (key.key.code == ui::Key::Left) v = std::max(0, value - 5);
        else if (key.key.code == ui::Key::Right) v = std::min(100, value + 5);
        if (v == value) return std::nullopt;
        return make(Msg::Slide, v);
    };
    f.add_interactive(k, *t, std::move(r));
    return t;
}

Result<NodeId> row(ui::FrameScene& f, const UiMetrics& m, std::string title, NodeId control) {
    auto t = parts::text(f, m, std::move(title), m.font_size, 400, m.text_color);
    if (!t) return t;
    auto r = widgets::spread_row(f, m, {*t, control});
    if (!r) return r;
    // Starts from the style spread_row has set, so that only the minimum height changes. A fresh
    // Style would lose the row's layout.
    layout::Style s = f.scene.tree().style(*r);
    s.min_size.height = len(40 * m.scale);
    f.scene.set_style(*r, s);
    return r;
}

// field says which text the edit belongs to: 0 the name, 1 the notes, 2 the search box. The Edit
// case in update reads the same numbers, so a new field needs a change in both places.
ui::Message edit_message(int field, text_field::TextEdit e) {
    Msg m;
    m.kind = Msg::Edit;
    m.value = field;
    m.edit = std::move(e);
    return ui::Message::of(m);
}

}  // namespace

// Keys the scrolling area. view registers the area and reads its offset under this key, and report
// reads the same offset, so all of them must take it from here.
ui::WidgetKey DemoApp::content_key() { return ui::key::Builder(0).text("content").number(0).finish(); }
ui::WidgetKey DemoApp::key_of(std::string_view name) { return ui::key::derive(0, name); }

// Needs report_dir to be set, which view checks before the call. It runs before the new frame is
// built, so the rectangles are those the interaction record already holds. A control with no entry
// there gets no rect line.
void DemoApp::report(const ui::Interaction& interaction) {
    std::ostringstream out;
    // The dark chip has no name of its own: it is child 2 of the appearance control, counted from
    // 0, the same number that choice holds for dark.
    const std::pair<const char*, ui::WidgetKey> named[] = {
        {"wifi", key_of("wifi")},
        {"volume", key_of("volume")},
        {"name", key_of("name")},
        {"content", content_key()},
        {"dark", ui::key::child_at(key_of("appearance"), 2)},
    };
    for (const auto& [name, key] : named) {
        if (const ui::KeyedNode* e = interaction.find_entry(key))
            out << "rect " << name << " " << e->rect.x << " " << e->rect.y << " " << e->rect.width << " "
                << e->rect.height << "\n";
    }
    // The theme line gives state.theme, not the colours drawn: with choice 2 over a light theme
    // the page is dark and the report still says light.
    out << "wifi " << state.wifi << "\nslider " << state.slider << "\nchoice " << state.choice << "\nfield "
        << state.field.text << "\ntheme " << (state.theme == host::Theme::Dark ? "dark" : "light") << "\nscroll " << interaction.scroll_state(content_key()).offset.y << "\n";
    const std::string text = out.str();
    // view may run many times with nothing changed, so the file is replaced only when the text
    // differs from the last one.
    if (text == reported_) return;
    reported_ = text;
    const std::filesystem::path temporary = *report_dir / "state.tmp";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is renamed.
    std::ofstream(temporary, std::ios::trunc) << text;
    std::error_code ec;
    // Renaming within one folder swaps the whole file in, so a reader of state.txt does not meet a
    // half-written one. The error_code form keeps a failed rename from throwing out of view.
    std::filesystem::rename(temporary, *report_dir / "state.txt", ec);
}

Result<NodeId> DemoApp::view(ui::FrameScene& f, float scale, std::uint32_t width, std::uint32_t height) {
    if (report_dir) report(f.interaction());
    // Choice 0 follows state.theme, 1 is light whatever the theme, and 2 is dark.
    const bool dark = state.choice == 2 || (state.choice == 0 && state.theme == host::Theme::Dark);
    UiMetrics m = dark ? UiMetrics::dark(scale) : UiMetrics{};
    // The default UiMetrics knows nothing of this window's scale, so it is set here for the light
    // case.
    m.scale = scale;
    const float s = scale;
    const DemoState& st = state;
    std::vector<NodeId> rows;
    // Takes the control as a Result so that a widget can be built inside the call. A failed one
    // adds no row, and its error leaves view through TRY. Rows appear on the page in the order of
    // these calls.
    const auto add = [&](Result<NodeId> control, std::string title) -> Result<void> {
        if (!control) return veltrana::base::err(control.error());
        auto r = row(f, m, std::move(title), *control);
        if (!r) return veltrana::base::err(r.error());
        rows.push_back(*r);
        return {};
    };
#define TRY(expr)                                       \
    if (auto done = (expr); !done) return veltrana::base::err(done.error())
    TRY(add(widgets::switch_control(f, st.wifi, false, m, "wifi", make(Msg::Toggle, 0)), "无线网络"));
    // Sends Toggle with value 1, for which update leaves wifi as it is.
    TRY(add(widgets::switch_control(f, st.disabled_switch, true, m, "locked", make(Msg::Toggle, 1)), "锁定的开关"));
    TRY(add(widgets::segmented(f, {{"跟随系统", "浅色", "深色"}, st.choice, false}, m, "appearance",
                               {make(Msg::Choose, 0), make(Msg::Choose, 1), make(Msg::Choose, 2)}),
            "外观"));
    // The two conditions use the same limits as the clamp in update, 12 and 24. At 12 the first is
    // false and at 24 the second. Change the limits in both places.
    TRY(add(widgets::stepper(f, {std::to_string(st.size) + " 号", st.size > 12, st.size < 24, false}, m, "size",
                             make(Msg::Step, -1), make(Msg::Step, 1)),
            "字号"));
    TRY(add(slider(f, m, st.slider), "音量 " + std::to_string(st.slider)));
    {
        text_field::TextFieldOptions o;
        // The field reads its text from the state through this pointer and does not write to it:
        // st is const, and edits come back as messages numbered by edit_message.
        o.state = &st.field;
        o.width = 240;
        o.placeholder = "输入名字";
        // Only the name field is given a Submit message, and update accordingly copies the name
        // when it arrives.
        TRY(add(text_field::text_field(f, o, m, "name", std::nullopt, make(Msg::Submit), std::nullopt,
                                       [](text_field::TextEdit e) { return edit_message(0, std::move(e)); }),
                "名字"));
    }
    {
        text_field::TextFieldOptions o;
        o.state = &st.notes;
        o.width = 240;
        o.rows = 2;
        o.max_rows = 4;
        TRY(add(text_field::text_field(f, o, m, "notes", std::nullopt, std::nullopt, std::nullopt,
                                       [](text_field::TextEdit e) { return edit_message(1, std::move(e)); }),
                "备注"));
    }
    {
        text_field::TextFieldOptions o;
        o.state = &st.search;
        o.width = 240;
        o.placeholder = "搜索设置";
        o.filled = true;
        // Static, so every frame shares one mark instead of allocating a new one.
        static const auto mark = std::make_shared<const widgets::SearchMark>();
        o.icon = mark;
        TRY(add(text_field::text_field(f, o, m, "search", std::nullopt, std::nullopt, std::nullopt,
                                       [](text_field::TextEdit e) { return edit_message(2, std::move(e)); }),
                "搜索"));
    }
    {
        layout::Style holder;
        holder.size.width = len(240 * s);
        holder.flex_shrink = 0;
        // Shows the slider's value as a fraction, 37 as 0.37, so dragging the volume moves this
        // bar as well.
        auto bar = widgets::progress_bar(f, static_cast<float>(st.slider) / 100.0f, m);
        if (!bar) return bar;
        auto h = f.scene.add_node(holder, Content::none(), {*bar});
        TRY(add(std::move(h), "下载进度"));
    }
    {
        auto link = widgets::link(f, {std::nullopt, "查看帮助"}, m, "link", "help", make(Msg::OpenLink));
        TRY(add(std::move(link), "文档"));
    }
    {
        // The tip's popup opens to the right of its icon: the icon sits by
        // the title, on the left, so that the popup stays inside the window.
        auto tip = widgets::info_tip(f, m, "tip", "about", "每个控件都由当前状态重新画出，悬停、按下和焦点来自交互记录。",
                                     widgets::TipAction{make(Msg::OpenLink), "点一下打开帮助"});
        if (!tip) return tip;
        auto title = parts::text(f, m, "说明", m.font_size, 400, m.text_color);
        if (!title) return title;
        layout::Style group;
        group.gap = {6 * s, 6 * s};
        group.align_items = layout::Align::Center;
        auto grouped = f.scene.add_node(group, Content::none(), {*title, *tip});
        if (!grouped) return grouped;
        auto hint = parts::text(f, m, "悬停或用 Tab 选中图标", m.font_size - 1, 400, m.muted_text_color);
        if (!hint) return hint;
        // Built by hand because row takes a plain title, and here the left side is the title and
        // its icon together. The minimum height of 40 below repeats the one in row, to match the
        // other rows.
        auto r = widgets::spread_row(f, m, {*grouped, *hint});
        if (!r) return r;
        layout::Style rs = f.scene.tree().style(*r);
        rs.min_size.height = len(40 * s);
        f.scene.set_style(*r, rs);
        rows.push_back(*r);
        // Adds no row: the hint belongs to the slider, which is named by its key and not by its
        // node.
        TRY(widgets::tooltip(f, m, content_key(), key_of("volume"), "拖动或用方向键改变音量"));
    }
    {
        auto menu = button(f, m, "menu", "打开菜单", make(Msg::OpenMenu));
        if (!menu) return menu;
        auto card = button(f, m, "card", "打开卡片", make(Msg::OpenCard));
        if (!card) return card;
        layout::Style pair;
        pair.gap = {8 * s, 8 * s};
        pair.flex_shrink = 0;
        TRY(add(f.scene.add_node(pair, Content::none(), {*menu, *card}), "弹出"));
    }
    const std::vector<std::string> pages{"常规", "候选词", "快捷键", "外观", "词库"};
    // A page's position does three jobs: it identifies the row in the keyed list, is compared with
    // st.row, and is the value Select sends back.
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < pages.size(); ++i) positions.push_back(i);
    auto list = f.keyed_list("pages", positions, [&](ui::FrameScene& fs, std::size_t i) {
        widgets::SelectionItem item;
        item.title = pages[i];
        item.selected = i == st.row;
        return widgets::selection_row(fs, item, m, i, make(Msg::Select, static_cast<int>(i)));
    });
    if (!list) return veltrana::base::err(list.error());
    layout::Style column;
    column.flex_direction = layout::FlexDirection::Column;
    column.gap = {2 * s, 2 * s};
    column.flex_shrink = 0;
    auto list_node = f.scene.add_node(column, Content::none(), *list);
    if (!list_node) return list_node;
    rows.push_back(*list_node);
    layout::Style label_style;
    label_style.flex_shrink = 0;
    auto version = widgets::label(f, m, "Tessaline 控件演示 · 全部控件在一页", label_style);
    if (!version) return version;
    rows.push_back(*version);

    const Point offset = f.interaction().scroll_state(content_key()).offset;
    layout::Style content;
    content.flex_direction = layout::FlexDirection::Column;
    content.gap = {6 * s, 6 * s};
    content.padding = {24 * s, 24 * s, 12 * s, 24 * s};
    // Scrolling is a negative top margin: an offset of 120 pulls the content up by 120. The offset
    // is used without s, unlike the fixed sizes around it.
    content.margin.top = len(-offset.y);
    // Keeps the content at its full height when the window is shorter; otherwise it would be
    // squeezed and there would be nothing to scroll.
    content.flex_shrink = 0;
    content.align_items = layout::Align::Stretch;
    auto content_node = f.scene.add_node(content, Content::none(), rows);
    if (!content_node) return content_node;
    layout::Style area;
    area.flex_grow = 1;
    area.flex_shrink = 1;
    // Lets the area become smaller than its content, so that it takes just the height the header
    // leaves.
    area.min_size.height = len(0);
    area.flex_direction = layout::FlexDirection::Column;
    area.align_items = layout::Align::Stretch;
    auto area_node = f.scene.add_node(area, Content::none(), {*content_node});
    if (!area_node) return area_node;
    // Content moved up by the margin would otherwise be drawn over the header.
    f.scene.set_clip(*area_node, 0);
    ui::Interactive scroll;
    scroll.scroll_content = *content_node;
    f.add_interactive(content_key(), *area_node, std::move(scroll));

    auto title = parts::text(f, m, "控件一览", 20, 600, m.text_color);
    if (!title) return title;
    layout::Style head;
    head.padding = {24 * s, 24 * s, 16 * s, 8 * s};
    head.flex_shrink = 0;
    auto header = f.scene.add_node(head, Content::none(), {*title});
    if (!header) return header;

    if (st.menu) {
        PopupListRequest request{true, 0, {"复制", "粘贴", "全选"}};
        PopupListStyle ps;
        ps.size = 14 * s;
        ps.line_height = 20 * s;
        ps.scale = s;
        ps.text_color = m.text_color;
        ps.background = m.popup_fill;
        ps.border_color = m.border_color;
        ps.highlight_color = m.selection_color;
        ps.shadow_color = m.shadow_color;
        ps.radius = m.corner_radius;
        auto popup = f.scene.add_popup_list(request, ps);
        if (!popup) return veltrana::base::err(popup.error());
        // Keeps the style add_popup_list gave the container and changes only its placement.
        layout::Style place = f.scene.tree().style(popup->container);
        place.position = layout::Position::Absolute;
        place.inset.left = len(420 * s);
        place.inset.top = len(80 * s);
        f.scene.set_style(popup->container, place);
        // The popup goes into the overlays and not among the root's children, so it takes no room
        // in the column and the area's clip does not cut it.
        f.overlays.push_back(popup->container);
    }
    // Independent of the menu flag, so both can be open at once; the card then comes after the
    // menu in the overlays.
    if (st.card) {
        auto text = parts::text(f, m, "这是一张卡片。按 Esc 关闭。", m.font_size, 400, m.text_color);
        if (!text) return text;
        layout::Style cs;
        cs.position = layout::Position::Absolute;
        cs.inset.left = len(200 * s);
        cs.inset.top = len(200 * s);
        cs.padding = {20 * s, 20 * s, 20 * s, 20 * s};
        BoxContent cb = parts::fill(m.popup_fill, 10 * s);
        cb.border = Border{s, m.border_color};
        auto card = f.scene.add_node(cs, Content::box(cb), {*text});
        if (!card) return card;
        Shadow sh;
        sh.offset_y = 4 * s;
        sh.blur = 16 * s;
        sh.color = m.shadow_color;
        f.scene.set_shadows(*card, {sh});
        f.overlays.push_back(*card);
    }

    layout::Style root;
    // width and height are used as given, without s, so the root covers the whole surface.
    root.size = {len(static_cast<float>(width)), len(static_cast<float>(height))};
    root.flex_direction = layout::FlexDirection::Column;
    root.align_items = layout::Align::Stretch;
    const Color page = dark ? Color::rgba(0x17, 0x1c, 0x18) : Color::rgba(0xf6, 0xf8, 0xf5);
    auto root_node = f.scene.add_node(root, Content::box(parts::fill(page, 0)), {*header, *area_node});
    if (!root_node) return root_node;
    ui::Interactive r;
    // Escape closes one thing at a time: with the menu and the card both open, three presses close
    // the menu, close the card and quit. Ctrl+W quits whatever is open. The flags are copies from
    // this frame, renewed by the next view.
    r.key_handler = [menu = st.menu, card = st.card](const ui::KeyInput& k) -> std::optional<ui::Message> {
        if (k.key.code == ui::Key::Escape) return make(menu ? Msg::CloseMenu : card ? Msg::CloseCard : Msg::Quit);
        if (k.ctrl && k.key.is_character("w")) return make(Msg::Quit);
        return std::nullopt;
    };
    f.add_interactive(f.key("root"), *root_node, std::move(r));
    return root_node;
#undef TRY
}

// Returns false for Quit alone. A message that holds no Msg changes nothing and returns true.
bool DemoApp::update(const ui::Message& message) {
    const Msg* m = message.get<Msg>();
    if (!m) return true;
    DemoState& s = state;
    switch (m->kind) {
        case Msg::Toggle:
            if (m->value == 0) s.wifi = !s.wifi;
            s.log.push_back(s.wifi ? "wifi on" : "wifi off");
            break;
        case Msg::Choose:
            s.choice = static_cast<std::size_t>(m->value);
            s.log.push_back("choice " + std::to_string(m->value));
            break;
        case Msg::Step:
            // Holds the size within 12 to 24 even if a step arrives at a limit: 24 plus 1 stays
            // 24.
            s.size = std::clamp(s.size + m->value, 12, 24);
            s.log.push_back("size " + std::to_string(s.size));
            break;
        case Msg::Slide:
            // The drag handler does not limit its value, so this clamp is what keeps the slider
            // within 0 to 100.
            s.slider = std::clamp(m->value, 0, 100);
            s.log.push_back("slider " + std::to_string(s.slider));
            break;
        case Msg::Edit: {
            // Follows the numbering of edit_message; any number other than 0 or 1 goes to the
            // search box.
            auto& field = m->value == 0 ? s.field : m->value == 1 ? s.notes : s.search;
            // An edit can hand back text for the clipboard. It is also kept in last_clipboard, so
            // the app holds its own copy of what was written.
            if (auto out = text_field::edit::apply(field, m->edit)) {
                last_clipboard = *out;
                host::clipboard::write_text(*out);
            }
            break;
        }
        case Msg::Select:
            s.row = static_cast<std::size_t>(m->value);
            s.log.push_back("row " + std::to_string(m->value));
            break;
        case Msg::OpenLink: ++s.links; s.log.push_back("link"); break;
        case Msg::OpenMenu: s.menu = true; s.log.push_back("menu"); break;
        case Msg::CloseMenu: s.menu = false; s.log.push_back("close menu"); break;
        case Msg::OpenCard: s.card = true; s.log.push_back("card"); break;
        case Msg::CloseCard: s.card = false; s.log.push_back("close card"); break;
        case Msg::Submit: s.submitted = s.field.text; s.log.push_back("submit " + s.field.text); break;
        case Msg::Quit: s.log.push_back("quit"); return false;
    }
    return true;
}

}  // namespace tessaline::demo
