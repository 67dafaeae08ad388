/*
 * Builds the whole settings window anew for each frame. `root` makes the look, sets the
 * documentation hook, puts the sidebar beside the scrolled page, adds the open menu and hangs the
 * window's keys on the outermost node. Nothing here changes the App: clicks, edits and keys are
 * turned into messages. A static registration installs `root` as the root view, and the closure it
 * leaves in the hooks owns the Pages object that lives on between frames.
 */
#include "view/root.hpp"

#include "jobs/links.hpp"
#include "settings/docs.hpp"
#include "settings/load.hpp"
#include "settings/text.hpp"
#include "settings/window.hpp"
#include "tessaline/image/svg.hpp"
#include "tessaline/widgets/text_field/text_field.hpp"
#include "veltrana-base/text/trim.hpp"
#include "view/hooks.hpp"
#include "view/icons/page_icons.hpp"
#include "view/menu_layer.hpp"
#include "view/parts/scroll.hpp"
#include "view/texts.hpp"

namespace veltrana::settings::view {

namespace layout = tessaline::layout;
using parts::NodeId;
using parts::Result;
using tessaline::Color;
using tessaline::Content;

namespace {

// One entry of the sidebar: the page list, a search hit or the language button.
Result<NodeId> side_button(ui::FrameScene& f, const Look& look, ui::WidgetKey key, std::string label, bool selected,
                           ui::Message message, std::shared_ptr<const tessaline::Icon> icon) {
    // Looked up under the same key the node is registered with at the end, so hover and press
    // belong to this entry.
    const auto st = tessaline::widgets::WidgetState::of(f.interaction(), key);
    const Color ink = selected ? look.m.selected_row_text : look.m.text_color;
    VIEW_TRY_NODE(text, parts::text(f, look, std::move(label), look.m.font_size, selected ? 600 : 400, ink));
    layout::Style is;
    is.size = {parts::units(look, 16), parts::units(look, 16)};
    is.flex_shrink = 0;
    VIEW_TRY_NODE(mark, f.scene.add_node(is, Content::icon(std::move(icon), 16 * look.s, ink), {}));
    std::vector<NodeId> children;
    if (selected) {
        // The page marker: a short accent bar at the left edge of the selected entry.
        layout::Style mark;
        // Out of the layout flow, so the bar takes no room and doesn't push the icon aside
        // although it comes first among the children.
        mark.position = layout::Position::Absolute;
        mark.inset.left = parts::units(look, 0);
        mark.inset.top = parts::units(look, 8);
        mark.size = {parts::units(look, 3), parts::units(look, 16)};
        VIEW_TRY_NODE(marker, f.scene.add_node(mark, Content::box(parts::solid(look.m.accent_color, 1.5f * look.s)), {}));
        children.push_back(*marker);
    }
    children.push_back(*mark);
    children.push_back(*text);
    Color fill = Color::rgba(0, 0, 0, 0);
    // Selection comes before press and hover, so the selected entry keeps its fill under the
    // pointer.
    if (selected) {
        fill = look.m.selection_color;
    } else if (st.pressed) {
        fill = look.m.pressed_fill;
    } else if (st.hovered) {
        fill = look.m.hover_fill;
    }
    layout::Style s;
    // A selected entry starts its content at 12 units instead of 8, which leaves clear space after
    // the 3-unit marker.
    s.padding = {8 * look.s + (selected ? 4 * look.s : 0), 8 * look.s, 6.5f * look.s, 6.5f * look.s};
    s.gap = {10 * look.s, 10 * look.s};
    s.align_items = layout::Align::Center;
    s.flex_shrink = 0;
    VIEW_TRY_NODE(node, f.scene.add_node(s, Content::box(parts::solid(fill, look.m.corner_radius * look.s)), children));
    tessaline::widgets::parts::state_transition(f, *node, key, look.m.state_transition);
    ui::Interactive r;
    r.click = std::move(message);
    r.focusable = true;
    r.cursor = ui::CursorKind::Hand;
    f.add_interactive(key, *node, std::move(r));
    return node;
}

std::string language_name(std::string_view code) {
    // An empty setting is shown as zh-Hans. A code the catalog doesn't list is shown as it is, so
    // the button still has a label.
    if (code.empty()) code = "zh-Hans";
    if (code == "system") return std::string(text("appearance.follow_system"));
    for (const auto& [locale, name] : view_catalog().languages()) {
        if (locale == code) return std::string(name);
    }
    return std::string(code);
}

}  // namespace

ui::Handler<const ui::KeyInput&> window_keys(bool menu_open, bool card_open) {
    // The flags are copied when the frame is built, so the handler answers for the state that
    // frame shows. With a menu open over the phrase card, Escape closes only the menu; the card
    // needs a second press once a new frame has been built.
    return [menu_open, card_open](const ui::KeyInput& key) -> std::optional<ui::Message> {
        if (key.key.code == ui::Key::Escape) {
            if (menu_open) return to_ui(msg::CloseMenu{});
            if (card_open) return to_ui(msg::CancelPhraseEdit{});
            return to_ui(msg::CloseWindow{});
        }
        // Accepts either modifier, Control or Command.
        if ((key.ctrl || key.command) && key.key.is_character("w")) return to_ui(msg::CloseWindow{});
        return std::nullopt;
    };
}

ui::DocsHook docs_hook(Page page) {
    ui::DocsHook hook;
    hook.hint = std::string(text("common.info_hint"));
    // The page is captured by value because the hook is called after this function has returned.
    hook.link = [page](std::string_view title) -> std::optional<ui::Message> {
        auto address = docs::row_link(page, title, [](std::string_view key) { return std::string(text(key)); });
        // An address that isn't a plain https URL is treated like a missing one: the title gets no
        // message, so OpenDocs is sent only with addresses that passed this check.
        if (!address || !links::is_plain_https_url(*address)) return std::nullopt;
        return to_ui(msg::OpenDocs{std::move(*address)});
    };
    return hook;
}

// The column is filled from top to bottom: header, search box, page list or hits, spacer, language
// button. The order of the push_back calls is the order on screen.
Result<NodeId> sidebar(ui::FrameScene& f, const Look& look, const App& app) {
    std::vector<NodeId> column;
    std::vector<NodeId> head_children;
    if (app.logo) {
        // The emblem at the name's line height.
        VIEW_TRY_NODE(emblem, parts::emblem(f, look, app.logo, 30));
        head_children.push_back(*emblem);
    }
    VIEW_TRY_NODE(name, parts::text(f, look, std::string(text("common.app_name")), 19, 700, look.m.text_color));
    head_children.push_back(*name);
    layout::Style head;
    head.padding = {6 * look.s, 0, 0, 0};
    head.gap = {8 * look.s, 8 * look.s};
    head.align_items = layout::Align::Center;
    VIEW_TRY_NODE(header, f.scene.add_node(head, Content::none(), head_children));
    column.push_back(*header);

    tessaline::text_field::TextFieldOptions o;
    // The field reads its text and state through this pointer into `app`; typing comes back as a
    // SearchEdit message instead of being written here.
    o.state = &app.search.field;
    o.width = 188;
    o.placeholder = std::string(text("sidebar.search"));
    o.icon = icons::side_icon(icons::SideIcon::Search);
    VIEW_TRY_NODE(search, tessaline::text_field::text_field(
                         f, o, look.m, "search", std::nullopt, to_ui(msg::SearchFirstHit{}), to_ui(msg::ClearSearch{}),
                         [](tessaline::text_field::TextEdit e) { return to_ui(msg::SearchEdit{std::move(e)}); }));
    column.push_back(*search);

    std::vector<NodeId> list;
    // A query of blanks alone counts as no search, so the page list stays instead of "no results".
    const bool searching = !base::text::trim(app.search.field.text).empty();
    if (!searching) {
        // Relies on the Page values running from 0 to page_count - 1 without gaps; their numeric
        // order is the order in the sidebar.
        for (std::uint8_t p = 0; p < page_count; ++p) {
            const Page page = static_cast<Page>(p);
            VIEW_TRY_NODE(b, side_button(f, look, nav_key(page), settings::text(page_title_key(page)), page == app.page,
                                    to_ui(msg::SelectPage{page}), icons::page_icon(page)));
            list.push_back(*b);
        }
    } else if (app.search.hits.empty()) {
        VIEW_TRY_NODE(none, parts::info_text(f, look, std::string(text("sidebar.no_results"))));
        list.push_back(*none);
    } else {
        for (std::size_t i = 0; i < app.search.hits.size(); ++i) {
            const SearchHit& hit = app.search.hits[i];
            // The key and the message both carry the hit's position, not its page, so several hits
            // on one page stay distinct. The index refers to app.search.hits as it was when this
            // frame was built.
            VIEW_TRY_NODE(b, side_button(f, look, ui::key::derive_indexed(0, "hits", i), hit.title, false,
                                    to_ui(msg::ChooseHit{i}), icons::page_icon(hit.page)));
            list.push_back(*b);
        }
    }
    layout::Style ls;
    ls.flex_direction = layout::FlexDirection::Column;
    ls.gap = {look.s, look.s};
    // The column's gap is 14 units; a margin of -2 brings the list to 12 below the search box.
    ls.margin.top = parts::units(look, 12 - 14);
    VIEW_TRY_NODE(list_node, f.scene.add_node(ls, Content::none(), list));
    column.push_back(*list_node);

    layout::Style spacer;
    // Takes up all the height left over, which pushes the language button to the bottom.
    spacer.flex_grow = 1;
    VIEW_TRY_NODE(space, f.scene.add_node(spacer, Content::none(), {}));
    column.push_back(*space);
    VIEW_TRY_NODE(language, side_button(f, look, ui::key::derive(0, "ui-language"),
                                   language_name(app.config.general.ui_language), false, to_ui(msg::OpenMenu{ui_language_menu}),
                                   icons::side_icon(icons::SideIcon::Translate)));
    column.push_back(*language);

    layout::Style s;
    s.flex_direction = layout::FlexDirection::Column;
    s.size.width = parts::units(look, 216);
    // The sidebar keeps its 216 units in a narrow window; the page area gives way instead.
    s.flex_shrink = 0;
    s.padding = {14 * look.s, 14 * look.s, 8 * look.s, 16 * look.s};
    s.gap = {14 * look.s, 14 * look.s};
    return f.scene.add_node(s, Content::box(parts::solid(look.palette.sidebar, 0)), column);
}

Result<NodeId> root(ui::FrameScene& f, const App& app, Pages& pages, float scale, std::uint32_t width,
                    std::uint32_t height) {
    const Look look = Look::make(app.dark(), scale);
    // Set before the sidebar and the page are built, so that whatever they add to this frame can
    // already use it.
    f.docs = docs_hook(app.page);
    VIEW_TRY_NODE(side, sidebar(f, look, app));

    // 288 is the sidebar's 216 units plus the content's padding of 36 on both sides, so changing
    // one of them means changing this too. At scale 1.5 a window 1000 pixels wide leaves 1000 -
    // 432 = 568.
    const float content_width = static_cast<float>(width) - 288 * scale;
    std::vector<NodeId> rows;
    // The banner is the first row of the scrolled column, so it stands above the page and scrolls
    // away with it.
    if (app.config_error) {
        VIEW_TRY_NODE(banner, parts::info_text(f, look, text_with("common.config_error", {{"error", *app.config_error}})));
        rows.push_back(*banner);
    }
    VIEW_TRY_NODE(page, pages.build(f, look, app, content_width));
    rows.insert(rows.end(), page->begin(), page->end());

    layout::Style content;
    content.flex_direction = layout::FlexDirection::Column;
    content.gap = {10 * scale, 10 * scale};
    content.padding = {36 * scale, 36 * scale, 12 * scale, 28 * scale};
    // Keeps the content at its natural height; if it shrank to the area there would be nothing to
    // scroll.
    content.flex_shrink = 0;
    VIEW_TRY_NODE(content_node, f.scene.add_node(content, Content::none(), rows));
    layout::Style area;
    area.flex_grow = 1;
    area.flex_shrink = 1;
    // The key is made from the current page, so what is kept under it belongs to that page rather
    // than to the window.
    VIEW_TRY_NODE(area_node, parts::scroll_area(f, look, area, false, content_key(app.page), *content_node));

    layout::Style s;
    // The width and height are already in pixels, so they aren't multiplied by the scale.
    s.size = {layout::Dimension::length(static_cast<float>(width)), layout::Dimension::length(static_cast<float>(height))};
    std::vector<NodeId> children{*side, *area_node};
    // Two levels: an error ends the frame, while an empty value just means there is no menu to
    // add. The menu goes in after the sidebar and the page.
    auto menu = menu_layer(f, look, app, width, height);
    if (!menu) return veltrana::base::err(menu.error());
    if (*menu) children.push_back(**menu);
    VIEW_TRY_NODE(frame, f.scene.add_node(s, Content::box(parts::solid(look.palette.page, 0)), children));
    ui::Interactive keys;
    keys.key_handler = window_keys(app.open_menu.has_value(), app.phrase_editor.has_value());
    f.add_interactive(ui::key::derive(0, "root"), *frame, std::move(keys));
    // Needs the finished outermost node, so it comes after everything else has been built.
    if (auto attached = f.attach_overlays(*frame); !attached) return veltrana::base::err(attached.error());
    return frame;
}

namespace {

// Every state the shell loads gets the pages' frame and hooks.
const RegisterHooks registered{[](App& app) { install_root_view(app.hooks, std::make_shared<Pages>()); }};

}  // namespace

void install_root_view(PageHooks& hooks, std::shared_ptr<Pages> pages) {
    install_page_hooks(hooks);
    // Assigned after install_page_hooks, so this root view is the one that stands. The closure
    // shares ownership of `pages`, which must not be null since it is dereferenced on every frame.
    hooks.root_view = [pages = std::move(pages)](ui::FrameScene& f, const App& app, float scale, std::uint32_t width,
                                                 std::uint32_t height) {
        return root(f, app, *pages, scale, width, height);
    };
}

}  // namespace veltrana::settings::view
