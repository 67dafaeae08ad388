/*
 * Connects the toolkit's host callbacks to App and builds a plain window frame for when no root
 * view is installed. The host asks for a frame through view, and clicks and edits in that frame
 * come back as messages to update, which unpacks them and passes them to app::update. Frames are
 * built from a const App, so state changes through messages, background polling and the other host
 * callbacks, not while drawing. The widget keys tie the two sides together: hover and scroll state
 * are looked up under the key an element was registered with.
 */
#include "settings/window.hpp"

#include "jobs/shell.hpp"
#include "settings/handler.hpp"
#include "settings/text.hpp"
#include "tessaline/widgets/metrics.hpp"
#include "tessaline/widgets/text_field/text_field.hpp"

namespace veltrana::settings {

namespace tl = tessaline;
namespace ui = tessaline::ui;
namespace layout = tessaline::layout;
namespace parts = tessaline::widgets::parts;
using tl::NodeId;

namespace {

layout::Dimension len(float v) { return layout::Dimension::length(v); }

// Builds one sidebar row from the inside out: the label node must exist before the row that takes
// it as a child. The hover state is read under the same key that is registered at the end, so the
// two must stay equal for hovering to show.
tl::Result<NodeId> nav_button(ui::FrameScene& f, const tl::widgets::UiMetrics& m, Page page, bool selected) {
    const float s = m.scale;
    const ui::WidgetKey k = nav_key(page);
    const tl::widgets::WidgetState st = tl::widgets::WidgetState::of(f.interaction(), k);
    auto label = parts::text(f, m, text(page_title_key(page)), m.font_size, selected ? 600 : 400,
                             selected ? m.selected_row_text : m.text_color);
    if (!label) return label;
    layout::Style row;
    row.size.height = len(34 * s);
    row.padding = {12 * s, 12 * s, 0, 0};
    row.align_items = layout::Align::Center;
    row.flex_shrink = 0;
    // Selection is tested before hovering, so the current page keeps its selection colour under
    // the pointer. An idle row gets a fully transparent fill.
    const tl::Color fill = selected ? m.selection_color : st.hovered ? m.hover_fill : tl::Color::rgba(0, 0, 0, 0);
    auto node = f.scene.add_node(row, tl::Content::box(parts::fill(fill, m.corner_radius * s)), {*label});
    if (!node) return node;
    ui::Interactive r;
    r.click = to_ui(msg::SelectPage{page});
    r.focusable = true;
    r.cursor = ui::CursorKind::Hand;
    f.add_interactive(k, *node, std::move(r));
    return node;
}

}  // namespace

ui::WidgetKey nav_key(Page page) { return ui::key::derive_indexed(0, "nav", static_cast<std::uint64_t>(page)); }
// The page number is part of the key, so each page has its own scroll offset and switching pages
// does not carry the position over.
ui::WidgetKey content_key(Page page) {
    return ui::key::derive_indexed(0, "content", static_cast<std::uint64_t>(page));
}
ui::WidgetKey search_key() { return ui::key::derive(0, "search"); }

// Nodes are added children first, since add_node takes the ids of existing nodes: sidebar, then
// content, then the root that joins them. The first node that fails ends the build, and its error
// is returned in place of a frame.
tl::Result<NodeId> fallback_root(ui::FrameScene& f, const App& app, float scale, std::uint32_t width,
                                 std::uint32_t height) {
    tl::widgets::UiMetrics m = app.dark() ? tl::widgets::UiMetrics::dark(scale) : tl::widgets::UiMetrics{};
    m.scale = scale;
    const float s = scale;

    std::vector<NodeId> side;
    auto name = parts::text(f, m, text("common.app_name"), m.font_size + 3, 600, m.text_color);
    if (!name) return name;
    layout::Style head;
    head.padding = {6 * s, 0, 8 * s, 10 * s};
    head.flex_shrink = 0;
    auto header = f.scene.add_node(head, tl::Content::none(), {*name});
    if (!header) return header;
    side.push_back(*header);
    {
        // The field works on the search state held in App through a pointer. Its width of 188 is
        // the column's 216 less two paddings of 14.
        tl::text_field::TextFieldOptions o;
        o.state = &app.search.field;
        o.width = 188;
        o.placeholder = text("settings.search");
        auto field = tl::text_field::text_field(f, o, m, "search", std::nullopt, to_ui(msg::SearchFirstHit{}),
                                                to_ui(msg::ClearSearch{}), [](tl::text_field::TextEdit e) {
                                                    return to_ui(msg::SearchEdit{std::move(e)});
                                                });
        if (!field) return field;
        layout::Style gap;
        gap.margin.bottom = len(6 * s);
        gap.flex_shrink = 0;
        auto spaced = f.scene.add_node(gap, tl::Content::none(), {*field});
        if (!spaced) return spaced;
        side.push_back(*spaced);
    }
    // Casts every number from 0 to page_count - 1 to a Page, so the enumerators must run from 0
    // without gaps.
    for (std::uint8_t p = 0; p < page_count; ++p) {
        auto b = nav_button(f, m, static_cast<Page>(p), static_cast<Page>(p) == app.page);
        if (!b) return b;
        side.push_back(*b);
    }
    layout::Style column;
    column.flex_direction = layout::FlexDirection::Column;
    column.size.width = len(216 * s);
    column.flex_shrink = 0;
    column.gap = {2 * s, 2 * s};
    column.padding = {14 * s, 14 * s, 8 * s, 16 * s};
    auto sidebar = f.scene.add_node(column, tl::Content::box(parts::fill(m.control_fill, 0)), side);
    if (!sidebar) return sidebar;

    std::vector<NodeId> rows;
    auto title = parts::text(f, m, text(page_title_key(app.page)), 20, 600, m.text_color);
    if (!title) return title;
    rows.push_back(*title);
    if (app.config_error) {
        auto banner = parts::text(f, m, *app.config_error, m.font_size - 1, 400, m.text_color);
        if (!banner) return banner;
        rows.push_back(*banner);
    }
    if (app.notice.text) {
        auto line = parts::text(f, m, *app.notice.text, m.info_text_size, 400, m.muted_text_color);
        if (!line) return line;
        rows.push_back(*line);
    }
    // The offset is read under the key that the scroll area is registered with below. It becomes a
    // negative top margin: an offset of 120 gives a margin of -120 and moves the content up by
    // that much.
    const tl::Point offset = f.interaction().scroll_state(content_key(app.page)).offset;
    layout::Style content;
    content.flex_direction = layout::FlexDirection::Column;
    content.gap = {10 * s, 10 * s};
    content.padding = {28 * s, 28 * s, 20 * s, 24 * s};
    content.margin.top = len(-offset.y);
    // Keeps the content at its full height when it is taller than the window; shrinking it would
    // leave nothing to scroll.
    content.flex_shrink = 0;
    auto content_node = f.scene.add_node(content, tl::Content::none(), rows);
    if (!content_node) return content_node;
    layout::Style area;
    area.flex_grow = 1;
    area.flex_shrink = 1;
    // A minimum height of zero lets the area be smaller than the content inside it.
    area.min_size.height = len(0);
    area.flex_direction = layout::FlexDirection::Column;
    auto area_node = f.scene.add_node(area, tl::Content::none(), {*content_node});
    if (!area_node) return area_node;
    // Without the clip, content moved up by the margin or running past the bottom would be drawn
    // outside the area.
    f.scene.set_clip(*area_node, 0);
    ui::Interactive scroll;
    scroll.scroll_content = *content_node;
    f.add_interactive(content_key(app.page), *area_node, std::move(scroll));

    layout::Style root;
    root.size = {len(static_cast<float>(width)), len(static_cast<float>(height))};
    const tl::Color background = app.dark() ? tl::Color::rgba(0x1c, 0x20, 0x1c) : tl::Color::rgba(0xfa, 0xfb, 0xf9);
    return f.scene.add_node(root, tl::Content::box(parts::fill(background, 0)), {*sidebar, *area_node});
}

void SettingsWindow::prepare(tl::Fonts& fonts) { app::install_font_families(app_, fonts); }

void SettingsWindow::set_waker(tl::host::Waker waker) {
    // The lambda takes its own copy of the waker, so it has to be set up before the original is
    // moved into raise_ below. It checks both the holder and the callable inside, so a wake-up
    // with either one empty does nothing.
    app_.waker = [waker] {
        if (waker && *waker) (*waker)();
    };
    raise_.set_waker(std::move(waker));
}

std::function<void()> SettingsWindow::raise_handle() { return raise_.handle(); }

std::optional<tl::host::WindowRequest> SettingsWindow::take_window_request() { return raise_.take(); }

// The background jobs begin once the window can be woken by them.
void SettingsWindow::start() { jobs::shell::started(app_); }

void SettingsWindow::focused() { jobs::shell::focused(app_); }

tl::Result<NodeId> SettingsWindow::view(ui::FrameScene& f, float scale, std::uint32_t width, std::uint32_t height) {
    // An installed hook replaces the whole frame. Its result is returned as it is, so an error
    // from the hook does not lead to the fallback.
    if (app_.hooks.root_view) return app_.hooks.root_view(f, app_, scale, width, height);
    return fallback_root(f, app_, scale, width, height);
}

bool SettingsWindow::update(const ui::Message& message) {
    const Message* m = from_ui(message);
    // A message that from_ui does not recognise never reaches app::update; the answer is then
    // true.
    if (!m) return true;
    return app::update(app_, *m);
}

bool SettingsWindow::poll() { return app::poll_jobs(app_); }

// Stores only the flag; colours are chosen when the next frame is built.
void SettingsWindow::set_system_theme(tl::host::Theme theme) { app_.system_dark = theme == tl::host::Theme::Dark; }

std::optional<ui::WidgetKey> SettingsWindow::highlight() const {
    if (!app_.highlight) return std::nullopt;
    return app_.highlight->target;
}

}  // namespace veltrana::settings
