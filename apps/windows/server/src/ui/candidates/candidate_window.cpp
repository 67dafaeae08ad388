#include "ui/candidates/candidate_window.hpp"

#include "veltrana-base/log/log.hpp"

#include <algorithm>
#include <exception>

namespace veltrana::server::ui::candidates {

#define LOG_TARGET "ui::candidates"

namespace log = base::log;

display::Point place_panel(const ScreenRect& caret, const ScreenRect& work, std::int32_t w, std::int32_t h,
                           std::int32_t gap_above) {
    std::int64_t y = 0;
    if (std::int64_t{caret.bottom} + h + 2 <= work.bottom) {
        y = std::int64_t{caret.bottom} + 2;
    } else {
        y = std::int64_t{caret.top} - gap_above - h - 2;
        if (y < work.top) y = std::max<std::int64_t>(std::int64_t{work.bottom} - h, work.top);
    }
    const std::int64_t right_most = std::max<std::int64_t>(std::int64_t{work.right} - w, work.left);
    const std::int64_t x = std::clamp<std::int64_t>(caret.left, work.left, right_most);
    return {static_cast<std::int32_t>(x), static_cast<std::int32_t>(std::clamp<std::int64_t>(y, INT32_MIN, INT32_MAX))};
}

std::int64_t timer_period_ms(std::int64_t delay_ms) { return std::clamp<std::int64_t>(delay_ms, 10, 1000); }

base::Result<std::unique_ptr<CandidateWindow>, std::string> CandidateWindow::create(display::Display& display,
                                                                                    CandidateSink sink) {
    auto window = display.create_window(display::WindowKind::Candidates, "岚栖候选");
    if (!window) return base::err(window.error());
    return std::unique_ptr<CandidateWindow>(new CandidateWindow(display, *window, std::move(sink)));
}

CandidateWindow::~CandidateWindow() { display_.destroy_window(window_); }

void CandidateWindow::set_frame(const CandidatesView& view) {
    view_.update_from_frame(view.frame, CandidateMode{view.scheme_labels.empty() ? std::string() : view.scheme_labels.front(),
                                                       view.english, view.traditional, view.full_width});
    if (view.anchor) caret_ = *view.anchor;
}

void CandidateWindow::show(const std::optional<ScreenRect>& caret, painter::PlainPainter* painter) {
    if (caret) caret_ = *caret;
    if (painter == nullptr) {
        hide();
        return;
    }
    const display::Point at{caret_.left, caret_.top};
    const std::uint32_t dpi = std::max<std::uint32_t>(display_.dpi(), 96);
    const bool dark = uses_dark_appearance(view_.appearance, display_.prefers_dark());
    if (!style_ || style_dpi_ != dpi || style_dark_ != dark) {
        style_ = painter::PlainStyle::create(dpi, dark);
        style_dpi_ = dpi;
        style_dark_ = dark;
    }
    const std::int32_t m = painter::plain_margin(dpi);
    std::optional<painter::PlainPicture> picture = painter->paint(view_, *style_, m);
    if (!picture) {
        hide();
        return;
    }
    const ScreenRect work = display_.work_area(at);
    const display::Point panel = place_panel(caret_, work, picture->panel_width, picture->panel_height, m);
    click_.regions = std::move(picture->regions);
    click_.origin_x = panel.x;
    click_.origin_y = panel.y;
    auto presented = display_.present(window_, {panel.x - m, panel.y - m}, picture->pixmap);
    if (!presented) {
        VLOG_DEBUG(LOG_TARGET, "candidate window not presented", log::field("error", presented.error()));
        hide();
        return;
    }
    shown_ = true;
}

void CandidateWindow::hide() {
    display_.hide(window_);
    click_.clear();
    shown_ = false;
}

void CandidateWindow::deliver(CandidateWindowEvent event) const {
    if (!sink_) return;
    try {
        sink_(std::move(event));
    } catch (const std::exception& fault) {
        VLOG_WARN(LOG_TARGET, "candidate event lost", log::field("error", std::string(fault.what())));
    }
}

bool CandidateWindow::on_event(const display::Event& event) {
    using display::PointerEvent;
    if (const auto* wheel = std::get_if<display::WheelEvent>(&event)) {
        if (wheel->window != window_) return false;
        if (!shown_) return true;
        if (auto step = wheel_step(click_.wheel_remainder, wheel->delta)) deliver(window::PageStep{*step});
        return true;
    }
    const auto* pointer = std::get_if<PointerEvent>(&event);
    if (pointer == nullptr || pointer->window != window_) return false;
    if (!shown_) return true;
    const auto target = click_.hit_test(pointer->screen.x, pointer->screen.y);
    if (!target) return true;
    if (pointer->kind == PointerEvent::Kind::Press && pointer->button == PointerEvent::Button::Left) {
        deliver(window::Click{*target});
    } else if (pointer->kind == PointerEvent::Kind::Release && pointer->button == PointerEvent::Button::Right) {
        std::optional<std::uint64_t> position;
        if (const auto* candidate = std::get_if<hit::Candidate>(&*target)) position = candidate->position;
        if (const auto* translation = std::get_if<hit::Translation>(&*target)) position = translation->position;
        if (position) deliver(window::ContextMenu{*position, pointer->screen.x, pointer->screen.y});
    }
    return true;
}

}  // namespace veltrana::server::ui::candidates
