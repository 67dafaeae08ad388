/*
 * Shows the candidate's context menu and turns pointer events on it into a reported choice. show()
 * stores the menu, and render_and_present() draws it through the theme renderer or, when that
 * returns false, with the plain painter. Both paths set origin_ and regions_, which item_at()
 * reads to find the item under a screen point, so hits follow the latest layout. on_event() draws
 * again when the hovered item changes, and a press on an enabled item hides the menu before the
 * sink is called.
 */
#include "ui/candidates/menu.hpp"

#include "veltrana-base/log/log.hpp"

#include "tessaline/canvas/canvas.hpp"
#include "veltrana-render/renderer/menu.hpp"

#include <algorithm>
#include <cmath>
#include <exception>

namespace veltrana::server::ui::candidates {

#define LOG_TARGET "ui::candidates::menu"

namespace log = base::log;

display::Point place_menu(display::Point point, const ScreenRect& work, std::int32_t w, std::int32_t h) {
    // The sum is 64-bit so that a point near the integer limit cannot wrap. With a right edge of
    // 1920 and a width of 200, a point at 1800 would reach 2000, so the panel starts at 1600; one
    // at 1720 just fits and stays.
    const std::int32_t x = std::int64_t{point.x} + w > work.right ? point.x - w : point.x;
    const std::int32_t y = std::int64_t{point.y} + h > work.bottom ? point.y - h : point.y;
    return {x, y};
}

base::Result<std::unique_ptr<CandidateMenuWindow>, std::string> CandidateMenuWindow::create(
    display::Display& display, CandidateSink sink, painter::RendererCell* renderer) {
    auto window = display.create_window(display::WindowKind::CandidateMenu, "岚栖候选菜单");
    if (!window) return base::err(window.error());
    return std::unique_ptr<CandidateMenuWindow>(new CandidateMenuWindow(display, *window, std::move(sink), renderer));
}

bool CandidateMenuWindow::present_themed(std::uint32_t dpi) {
    painter::SharedRenderer* shared = renderer_ != nullptr ? renderer_->get() : nullptr;
    if (shared == nullptr) return false;
    std::string error;
    render::renderer::RenderedWindow* text = text_.get(*renderer_, *shared, false, &error);
    if (text == nullptr) {
        // An empty error means there is no message to log; the plain menu is used either way.
        if (!error.empty()) {
            VLOG_WARN(LOG_TARGET, "右键菜单的字体库加载失败，菜单改用简单绘制", log::field("error", error));
        }
        return false;
    }
    std::vector<std::string> labels;
    for (const MenuEntry& entry : menu_->entries) labels.push_back(entry.label);
    auto frame = render::renderer::render_candidate_menu(*text, labels, hover_, dark_, painter::window_scale(dpi));
    if (!frame) {
        VLOG_WARN(LOG_TARGET, "右键菜单渲染失败", log::field("error", frame.error().describe()));
        return false;
    }
    std::optional<tessaline::Pixmap> pixmap = painter::frame_pixmap(*frame);
    if (!pixmap) return false;
    const display::Point point{menu_->x, menu_->y};
    // origin_ is the corner of the panel, not of the picture around it, because the regions are
    // measured from the panel.
    origin_ = place_menu(point, display_.work_area(point), frame->content_width, frame->content_height);
    regions_ = std::move(frame->regions);
    // A failed present also returns false; the plain drawing then replaces the origin and regions
    // set above.
    return static_cast<bool>(
        display_.present(window_, {origin_.x - frame->content_x, origin_.y - frame->content_y}, *pixmap));
}

CandidateMenuWindow::~CandidateMenuWindow() { display_.destroy_window(window_); }

void CandidateMenuWindow::show(const CandidateMenu& menu, painter::PlainPainter* painter, bool dark) {
    // The plain painter is required even when a theme renderer exists, since it is the fallback if
    // themed drawing fails.
    if (menu.entries.empty() || painter == nullptr) {
        hide();
        return;
    }
    menu_ = menu;
    painter_ = painter;
    dark_ = dark;
    // An index or region left from the previous menu could name the wrong entry in this one, or
    // one past its end.
    hover_.reset();
    regions_.clear();
    // menu_ is already set at this point, so hide() is needed to make shown() false again.
    if (!render_and_present()) hide();
}

bool CandidateMenuWindow::render_and_present() {
    if (!menu_ || painter_ == nullptr) return false;
    const std::uint32_t dpi = std::max<std::uint32_t>(display_.dpi(), 96);
    if (present_themed(dpi)) return true;
    const painter::PlainStyle style = painter::PlainStyle::create(dpi, dark_);
    using painter::text_style;
    const std::int32_t pad = style.pad;
    std::int32_t widest = 0;
    std::int32_t row = 0;
    for (const MenuEntry& entry : menu_->entries) {
        const auto size = painter_->fonts().measure(entry.label, text_style(style.small_size + 1, style.text));
        widest = std::max(widest, static_cast<std::int32_t>(std::ceil(size.width)));
        // Every row takes the height of the tallest label, so a row's top is a plain multiple of
        // it. Rounding up keeps fractional text sizes from being cut.
        row = std::max(row, static_cast<std::int32_t>(std::ceil(size.height)) + 2 * style.small);
    }
    // Text starts two pads in and has two pads after it: a pad of 8 and a widest label of 100 give
    // 132.
    const std::int32_t w = widest + 4 * pad;
    const auto h = static_cast<std::int32_t>(menu_->entries.size()) * row + pad;
    margin_ = painter::plain_margin(dpi) / 2;
    auto pixmap = tessaline::Pixmap::create(static_cast<std::uint32_t>(w + 2 * margin_),
                                            static_cast<std::uint32_t>(h + 2 * margin_));
    if (!pixmap) return false;
    tessaline::Canvas canvas(std::move(*pixmap));
    const auto m = static_cast<float>(margin_);
    painter::paint_panel(canvas, margin_, w, h, static_cast<float>(style.radius), style.background);
    // A themed attempt may have filled the regions before it failed, and a redraw for hover still
    // has those of the last drawing.
    regions_.clear();
    for (std::size_t i = 0; i < menu_->entries.size(); ++i) {
        const MenuEntry& entry = menu_->entries[i];
        // This top is relative to the panel. Drawing adds the margin m to it, while the region
        // below leaves the margin out to match origin_.
        const auto top = static_cast<float>(pad / 2 + static_cast<std::int32_t>(i) * row);
        // hover_ can hold a disabled entry too; such an entry just gets no highlight.
        if (hover_ == i && entry.enabled) {
            canvas.fill_rounded_rect(m + static_cast<float>(pad / 2), m + top, static_cast<float>(w - pad),
                                     static_cast<float>(row), static_cast<float>(style.radius / 2), style.highlight);
        }
        const auto t = text_style(style.small_size + 1, entry.enabled ? style.text : style.faint);
        painter_->fonts().draw_text(canvas, entry.label, t, m + static_cast<float>(2 * pad),
                                    m + top + static_cast<float>(style.small));
        regions_.push_back({painter::HitTarget{painter::HitTarget::MenuItem{i}}, static_cast<float>(pad / 2), top, static_cast<float>(w - pad),
                            static_cast<float>(row)});
    }
    const display::Point point{menu_->x, menu_->y};
    origin_ = place_menu(point, display_.work_area(point), w, h);
    return static_cast<bool>(display_.present(window_, {origin_.x - margin_, origin_.y - margin_},
                                              std::move(canvas).into_pixmap()));
}

void CandidateMenuWindow::hide() {
    // menu_ doubles as the shown flag, so hiding twice does not reach the display again.
    if (menu_) display_.hide(window_);
    menu_.reset();
    hover_.reset();
}

std::optional<std::size_t> CandidateMenuWindow::item_at(display::Point screen) const {
    const auto px = static_cast<float>(std::int64_t{screen.x} - origin_.x);
    const auto py = static_cast<float>(std::int64_t{screen.y} - origin_.y);
    for (std::size_t i = 0; i < regions_.size(); ++i) {
        // The region's index is returned and later used as the entry index, so the regions must be
        // in entry order, one for each entry.
        if (regions_[i].contains(px, py)) return i;
    }
    return std::nullopt;
}

bool CandidateMenuWindow::on_event(const display::Event& event) {
    using display::PointerEvent;
    const display::RoutedEvent routed = display::route(event, window_);
    const PointerEvent* pointer = routed.pointer;
    if (pointer == nullptr || !menu_) return routed.owned;
    // A leave event counts as being over no item whatever position it carries, which clears the
    // highlight.
    const std::optional<std::size_t> item =
        pointer->kind == PointerEvent::Kind::Leave ? std::nullopt : item_at(pointer->screen);
    if (pointer->kind == PointerEvent::Kind::Press) {
        // A press between items or on a disabled entry is consumed but leaves the menu open.
        if (!item || !menu_->entries[*item].enabled) return true;
        // The choice is copied out before hide(), which resets menu_ and would leave nothing to
        // read.
        window::MenuAction action{menu_->position, menu_->entries[*item].action, menu_->candidate};
        hide();
        if (!sink_) return true;
        // A standard exception from the sink ends here, so it costs this one choice and does not
        // leave the event handler.
        try {
            sink_(std::move(action));
        } catch (const std::exception& fault) {
            VLOG_WARN(LOG_TARGET, "menu choice lost", log::field("error", std::string(fault.what())));
        }
        return true;
    }
    // Drawing again only when the item changes spares a full render for each motion inside one
    // row.
    if ((pointer->kind == PointerEvent::Kind::Motion || pointer->kind == PointerEvent::Kind::Leave) && item != hover_) {
        hover_ = item;
        if (!render_and_present()) hide();
    }
    return true;
}

}  // namespace veltrana::server::ui::candidates
