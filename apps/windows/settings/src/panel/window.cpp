/*
 * Draws the settings window as a navigation column beside one scrolling page, and carries messages
 * back into the state. A click on a navigation row sends a section message; LegacyWindow::update
 * applies it, and the next view builds the page of that section from the state. Answers of
 * background jobs take another way: the job's thread pushes them into the MessageQueue and wakes
 * the window, and poll applies them. Only the queue is locked, not the state, so view, update and
 * poll have to run on the same thread.
 */
#include "panel/window.hpp"

#include "pages/pages.hpp"
#include "veltrana-platform/config/model.hpp"
#include "veltrana-settings-ui/parts/rows.hpp"

namespace veltrana::panel {

namespace tl = tessaline;
namespace layout = tessaline::layout;
namespace parts = settings_ui::parts;
using tl::Content;

namespace {

layout::Dimension len(float v) { return layout::Dimension::length(v); }

// The rows appear in the navigation in this order, and the first one is also the page shown when
// the state's section matches no key. The key ties a row to its page, its widget keys and the
// section message.
constexpr SectionEntry section_table[] = {
    {"通用", "general", &general_page},          {"候选窗口", "candidates", &candidate_window_page},
    {"快捷键", "shortcut", &shortcut_page},      {"云服务", "cloud", &cloud_page},
    {"模糊音", "fuzzy", &fuzzy_page},            {"词库", "dictionaries", &dictionaries_page},
    {"辅码", "aux_code", &aux_code_page},        {"统计", "usage", &usage_page},
    {"高级", "advanced", &advanced_page},        {"关于", "about", &about_page},
};

Node nav_item(Ctx& c, std::string_view selected, const SectionEntry& e) {
    const auto& m = c.look.m;
    const float s = c.look.s;
    const ui::WidgetKey k = nav_item_key(e.key);
    const bool on = selected == e.key;
    const bool hovered = c.f.interaction().is_hovered(k);
    auto label = parts::text(c.f, c.look, std::string(e.label), m.font_size, on ? 600 : 400,
                             on ? m.selected_row_text : m.text_color);
    if (!label) return label;
    layout::Style row;
    row.size.height = len(36 * s);
    row.padding = {14 * s, 12 * s, 0, 0};
    row.align_items = layout::Align::Center;
    row.flex_shrink = 0;
    // Selection wins over hovering, so the selected row does not change colour under the pointer;
    // other rows are transparent at rest.
    const tl::Color fill = on ? m.selection_color : hovered ? m.hover_fill : tl::Color::rgba(0, 0, 0, 0);
    auto node = c.f.scene.add_node(row, Content::box(parts::solid(fill, m.corner_radius * s)), {*label});
    if (!node) return node;
    ui::Interactive r;
    r.click = ui::Message::of(SettingsMessage::section(std::string(e.key)));
    r.focusable = true;
    r.cursor = ui::CursorKind::Hand;
    c.f.add_interactive(k, *node, std::move(r));
    c.f.register_element(*node, std::string(e.label), std::nullopt, {}, {});
    return node;
}

}  // namespace

std::span<const SectionEntry> sections() { return section_table; }

// The two prefixes keep a section's navigation row and its scroll area apart, although both keys
// are derived from the same section name.
ui::WidgetKey nav_item_key(std::string_view section) { return ui::key::derive(0, "legacy-nav", section); }
ui::WidgetKey content_key(std::string_view section) { return ui::key::derive(0, "legacy-content", section); }

// Builds the whole frame from the bottom up, children before parents, since add_node needs the
// finished child ids. The first step that fails ends the build and its error is returned.
Node build_section_navigation(ui::FrameScene& f, const Settings& s, float scale, std::uint32_t width,
                              std::uint32_t height) {
    const bool dark = platform::config::general::appearance(s.config.general) == platform::config::Appearance::Dark;
    const settings_ui::Look look = settings_ui::Look::make(dark, scale);
    Ctx c{f, look, &s};
    const float px = look.s;

    std::vector<NodeId> pane;
    auto title = parts::text(f, look, "岚栖", look.m.font_size + 3, 600, look.m.text_color);
    if (!title) return title;
    layout::Style head;
    head.padding = {14 * px, 0, 6 * px, 12 * px};
    head.flex_shrink = 0;
    auto header = f.scene.add_node(head, Content::none(), {*title});
    if (!header) return header;
    pane.push_back(*header);
    // Starts at the first page so there is always one to show. For an unknown section no row is
    // highlighted, yet the general page appears.
    const SectionEntry* shown = &section_table[0];
    for (const SectionEntry& e : section_table) {
        auto item = nav_item(c, s.section, e);
        if (!item) return item;
        pane.push_back(*item);
        if (e.key == s.section) shown = &e;
    }
    layout::Style column;
    column.flex_direction = layout::FlexDirection::Column;
    column.size.width = len(220 * px);
    column.flex_shrink = 0;
    column.gap = {2 * px, 2 * px};
    column.padding = {10 * px, 10 * px, 10 * px, 16 * px};
    auto navigation = f.scene.add_node(column, Content::box(parts::solid(look.m.control_fill, 0)), pane);
    if (!navigation) return navigation;

    auto page = shown->page(c, s);
    if (!page) return page;
    // Uses the key of the page really shown, not the state's section, so each page has its own
    // scroll position and the fallback page keeps its usual one.
    const ui::WidgetKey scroll_key = content_key(shown->key);
    const tl::Point offset = f.interaction().scroll_state(scroll_key).offset;
    layout::Style content;
    content.flex_direction = layout::FlexDirection::Column;
    // Scrolling is a negative top margin: an offset of 40 moves the page up by 40.
    content.margin.top = len(-offset.y);
    content.flex_shrink = 0;
    auto content_node = f.scene.add_node(content, Content::none(), {*page});
    if (!content_node) return content_node;
    layout::Style area;
    area.flex_grow = 1;
    area.flex_shrink = 1;
    // A flex item does not normally shrink below its content. The zero minimum lets the area stay
    // as large as the window leaves it, so a long page is clipped and scrolled instead of
    // stretching the layout.
    area.min_size.height = len(0);
    area.min_size.width = len(0);
    area.flex_direction = layout::FlexDirection::Column;
    auto area_node = f.scene.add_node(area, Content::none(), {*content_node});
    if (!area_node) return area_node;
    f.scene.set_clip(*area_node, 0);
    ui::Interactive scroll;
    scroll.scroll_content = *content_node;
    f.add_interactive(scroll_key, *area_node, std::move(scroll));

    layout::Style root;
    // The window size goes in unscaled, while the lengths above are multiplied by the scale.
    root.size = {len(static_cast<float>(width)), len(static_cast<float>(height))};
    const tl::Color background = dark ? tl::Color::rgba(0x1c, 0x20, 0x1c) : tl::Color::rgba(0xfa, 0xfb, 0xf9);
    auto root_node = f.scene.add_node(root, Content::box(parts::solid(background, 0)), {*navigation, *area_node});
    if (!root_node) return root_node;
    // An open choice list lies over the page.
    if (auto attached = f.attach_overlays(*root_node); !attached) return veltrana::base::err(attached.error());
    return root_node;
}

void MessageQueue::push(SettingsMessage m) {
    // Jobs push from their own threads while the window takes, so both sides hold the lock.
    std::lock_guard guard(lock_);
    items_.push_back(std::move(m));
}

std::vector<SettingsMessage> MessageQueue::take() {
    std::lock_guard guard(lock_);
    // Empties the queue in one step, so the messages are handled after the lock is released. One
    // pushed meanwhile waits for the next take.
    return std::exchange(items_, {});
}

void LegacyWindow::set_waker(tessaline::host::Waker waker) {
    // Another System, such as one used in tests, gives null here and keeps its own way of
    // answering.
    if (auto* linux_system = dynamic_cast<LinuxSystem*>(state_.system.get())) {
        // The waker is copied into the handler because the original is moved away below. The
        // message is pushed before the wake-up, so the woken window finds it in the queue.
        linux_system->set_post([queue = queue_, waker](SettingsMessage m) {
            queue->push(std::move(m));
            if (waker && *waker) (*waker)();
        });
    }
    raise_.set_waker(std::move(waker));
}

tessaline::Result<NodeId> LegacyWindow::view(ui::FrameScene& scene, float scale, std::uint32_t width,
                                             std::uint32_t height) {
    return build_section_navigation(scene, state_, scale, width, height);
}

bool LegacyWindow::update(const ui::Message& message) {
    apply_control_message(state_, message);
    return true;
}

bool LegacyWindow::poll() {
    auto messages = queue_->take();
    // Applied in the order they arrived. The result tells the caller whether there was anything to
    // apply.
    for (const SettingsMessage& m : messages) state_.update(m);
    return !messages.empty();
}

}  // namespace veltrana::panel
