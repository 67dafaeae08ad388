/*
 * Keeps the candidate list on the screen through two ways of drawing. set_frame() stores the
 * content; show() paints it with the theme renderer and turns to the plain painter when there is
 * no renderer or its render fails. Both ways leave click regions with their screen origin and
 * `shown_` behind, which on_event() needs for its hit tests, and hide() clears them. The themed
 * way also sets `content_`, `position_` and `next_frame_`, from which on_animation_timer() draws
 * the frames that follow.
 */
#include "ui/candidates/candidate_window.hpp"

#include "veltrana-base/log/log.hpp"

#include <algorithm>
#include <exception>
#include <span>

namespace veltrana::server::ui::candidates {

#define LOG_TARGET "ui::candidates"

namespace log = base::log;

display::Point place_panel(const ScreenRect& caret, const ScreenRect& work, std::int32_t w, std::int32_t h,
                           std::int32_t gap_above) {
    std::int64_t y = 0;
    // Sums are taken in 64 bits, as coordinates near the 32-bit limits would overflow. With the
    // caret's bottom at 500, a height of 200 and a work area down to 1040, 702 fits and the panel
    // starts at 502.
    if (std::int64_t{caret.bottom} + h + 2 <= work.bottom) {
        y = std::int64_t{caret.bottom} + 2;
    } else {
        // With the caret from 900 to 920 the same panel would end at 1122, so it goes above: with
        // a gap of 10, to 900 - 10 - 200 - 2 = 688.
        y = std::int64_t{caret.top} - gap_above - h - 2;
        // When neither side has room the panel sits on the bottom of the work area, but never
        // starts above its top, so that the first rows stay visible. It may then cover the caret.
        if (y < work.top) y = std::max<std::int64_t>(std::int64_t{work.bottom} - h, work.top);
    }
    // A panel wider than the work area would put the upper bound below the lower one, which
    // std::clamp doesn't allow; it starts at the left edge instead.
    const std::int64_t right_most = std::max<std::int64_t>(std::int64_t{work.right} - w, work.left);
    const std::int64_t x = std::clamp<std::int64_t>(caret.left, work.left, right_most);
    return {static_cast<std::int32_t>(x), static_cast<std::int32_t>(std::clamp<std::int64_t>(y, INT32_MIN, INT32_MAX))};
}

// The lower bound keeps a delay of 0 from turning into a busy loop: 3 becomes 10, 5000 becomes
// 1000.
std::int64_t timer_period_ms(std::int64_t delay_ms) { return std::clamp<std::int64_t>(delay_ms, 10, 1000); }

display::Point place_content(const ScreenRect& caret, const ScreenRect& work, std::int32_t w, std::int32_t h,
                             std::int32_t shadow_above, std::int32_t shadow_below) {
    // The visible shadow above the content counts as part of the caret's
    // side below it, the one below as the gap kept above the caret.
    ScreenRect grown = caret;
    // With 6 shadow rows and the caret's bottom at 500, the content starts at 508 and its shadow
    // at 502, 2 below the caret. Negative extents count as none.
    grown.bottom = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{caret.bottom} + std::max(shadow_above, 0), INT32_MIN, INT32_MAX));
    return place_panel(grown, work, w, h, std::max(shadow_below, 0));
}

namespace {

// A renderer's delay in whole milliseconds, 1000 when it does not fit.
std::int64_t delay_ms(const tessaline::Duration& delay) {
    // Tested before the multiplication, so that a huge number of seconds can't overflow. 2 s and
    // 500,000,000 ns give 2500, which timer_period_ms() cuts to 1000 later.
    if (delay.secs > 1000) return 1000;
    return static_cast<std::int64_t>(delay.secs * 1000 + delay.nanos / 1'000'000);
}

}  // namespace

base::Result<std::unique_ptr<CandidateWindow>, std::string> CandidateWindow::create(display::Display& display,
                                                                                    CandidateSink sink,
                                                                                    painter::RendererCell* renderer) {
    auto window = display.create_window(display::WindowKind::Candidates, "岚栖候选");
    if (!window) return base::err(window.error());
    std::unique_ptr<CandidateWindow> made(new CandidateWindow(display, *window, std::move(sink), renderer));
    // The key hint is an extra: when its window can't be made, `key_hint_` stays null and the
    // candidates work without it.
    auto hint = KeyHintWindow::create(display, renderer);
    if (hint) {
        made->key_hint_ = std::move(*hint);
    } else {
        VLOG_ERROR(LOG_TARGET, "建键位提示窗口失败，将不显示键位提示", log::field("error", hint.error()));
    }
    return made;
}

CandidateWindow::~CandidateWindow() { display_.destroy_window(window_); }

void CandidateWindow::set_frame(const CandidatesView& view) {
    view_.update_from_frame(view.frame, CandidateMode{view.scheme_labels.empty() ? std::string() : view.scheme_labels.front(),
                                                       view.english, view.traditional, view.full_width});
    if (view.anchor) caret_ = *view.anchor;
    // Replaced even when the frame has no hint, so an old hint doesn't stay; the caret, by
    // contrast, is kept when no anchor comes.
    key_hint_data_ = view.key_hint;
}

void CandidateWindow::show(const std::optional<ScreenRect>& caret, painter::PlainPainter* painter) {
    if (caret) caret_ = *caret;
    // Must run before the hint is shown, as it settles `shown_`, `content_` and the style values
    // the hint is placed and drawn with.
    show_inner(painter);
    if (!key_hint_) return;
    if (shown_) {
        key_hint_->show(key_hint_data_, content_, caret_, style_dpi_, style_dark_);
    } else {
        key_hint_->hide();
    }
}

void CandidateWindow::show_inner(painter::PlainPainter* painter) {
    const display::Point at{caret_.left, caret_.top};
    const std::uint32_t dpi = std::max<std::uint32_t>(display_.dpi(), 96);
    const bool dark = uses_dark_appearance(view_.appearance, display_.prefers_dark());
    // The style is rebuilt only when the scale or the appearance changed. This comes before the
    // choice of painter because the themed render reads `style_dpi_` and `style_dark_` too.
    if (!style_ || style_dpi_ != dpi || style_dark_ != dark) {
        style_ = painter::PlainStyle::create(dpi, dark);
        style_dpi_ = dpi;
        style_dark_ = dark;
    }
    const ScreenRect work = display_.work_area(at);
    painter::SharedRenderer* shared = renderer_ != nullptr ? renderer_->get() : nullptr;
    // True means the show is settled, even if it ended in hiding the window; only a failed render
    // goes on to the plain painter.
    if (shared != nullptr && show_themed(*shared, work)) return;
    if (painter == nullptr) {
        hide();
        return;
    }
    show_plain(*painter, work);
}

std::optional<render::renderer::RenderedFrame> CandidateWindow::render(painter::SharedRenderer& shared, bool above) {
    const render::renderer::RenderData data = view_.render_input(above);
    // No translucent material: the X windows have no blur behind them.
    shared.text.material_allowed = false;
    const render::Renderer renderer = shared.renderer.with_dark(style_dark_);
    const auto started = Clock::now();
    auto frame = render::renderer::render_candidates(shared.text, data, view_.horizontal ? 1 : 0, renderer,
                                                     painter::window_scale(style_dpi_));
    if (!frame) {
        VLOG_WARN("ui::painter", "候选窗渲染失败", log::field("error", frame.error().describe()));
        return std::nullopt;
    }
    VLOG_DEBUG("ui::painter", "候选窗位图已画",
               log::field("elapsed", std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(
                                                        Clock::now() - started)
                                                        .count()) +
                                         "us"),
               log::field("width", std::int64_t{frame->content_width}),
               log::field("height", std::int64_t{frame->content_height}));
    return std::move(*frame);
}

bool CandidateWindow::show_themed(painter::SharedRenderer& shared, const ScreenRect& work) {
    // The side depends on the picture's height, known only after a render. So the first render
    // assumes the side of the last show, and a second one is needed only when that guess was
    // wrong.
    std::optional<render::renderer::RenderedFrame> frame = render(shared, above_);
    if (!frame) return false;
    auto placed = [&](const render::renderer::RenderedFrame& f) {
        const auto [top, bottom] = render::renderer::visible_shadow_extents(f);
        return place_content(caret_, work, f.content_width, f.content_height, static_cast<std::int32_t>(top),
                             static_cast<std::int32_t>(bottom));
    };
    bool above = false;
    // Only a vertical list is turned round, and only for a theme that asks for it; otherwise
    // `above` stays false even if the list ends up over the caret.
    if (shared.reverse_above && !view_.horizontal) above = placed(*frame).y < caret_.top;
    if (above != above_) {
        above_ = above;
        // If the second render fails, the first picture is shown.
        if (auto again = render(shared, above_)) frame = std::move(again);
    }
    if (frame->content_width < 1 || frame->content_height < 1) {
        hide();
        return true;
    }
    // Placed anew, since the second render may differ in size or shadow.
    const display::Point at = placed(*frame);
    std::optional<tessaline::Pixmap> pixmap = painter::frame_pixmap(*frame);
    if (!pixmap) {
        hide();
        return true;
    }
    // The picture is larger than its content by the shadow: content at 300 on the screen and at 20
    // in the picture puts the picture at 280. Clicks are measured from the content's corner, not
    // from this one.
    position_ = {at.x - frame->content_x, at.y - frame->content_y};
    arm_timer(frame->next_frame);
    click_.regions = std::move(frame->regions);
    click_.origin_x = at.x;
    click_.origin_y = at.y;
    if (auto presented = display_.present(window_, position_, *pixmap); !presented) {
        VLOG_DEBUG(LOG_TARGET, "candidate window not presented", log::field("error", presented.error()));
        hide();
        return true;
    }
    // Clicks on the shadow go to the window below.
    display_.set_input_area(window_, ScreenRect{frame->content_x, frame->content_y,
                                                frame->content_x + frame->content_width,
                                                frame->content_y + frame->content_height});
    // Set only once the picture is on the screen, as the key hint is placed by it.
    content_ = ScreenRect{at.x, at.y, at.x + frame->content_width, at.y + frame->content_height};
    shown_ = true;
    return true;
}

void CandidateWindow::arm_timer(const std::optional<tessaline::Duration>& delay) {
    if (!delay) {
        next_frame_.reset();
        return;
    }
    next_frame_ = Clock::now() + std::chrono::milliseconds(timer_period_ms(delay_ms(*delay)));
}

void CandidateWindow::on_animation_timer() {
    painter::SharedRenderer* shared = renderer_ != nullptr ? renderer_->get() : nullptr;
    // A plain show leaves `content_` empty, so a late timer stops here and draws no themed frame
    // over the plain picture.
    if (shared == nullptr || !shown_ || !content_) {
        next_frame_.reset();
        return;
    }
    // Takes the text context alone, without the view: the place, the input area and the click
    // regions stay as the last themed show set them.
    auto frame = render::renderer::render_animation_frame(shared->text);
    if (!frame) {
        VLOG_WARN("ui::painter", "候选窗动画帧渲染失败", log::field("error", frame.error().describe()));
        next_frame_.reset();
        return;
    }
    // No frame means that nothing moves any more; the timer rests until the next themed show arms
    // it.
    if (!*frame) {
        next_frame_.reset();
        return;
    }
    // A frame that can't be converted or presented is skipped, and the timer is still armed for
    // the next one.
    if (std::optional<tessaline::Pixmap> pixmap = painter::frame_pixmap(**frame)) {
        (void)display_.present(window_, position_, *pixmap);
    }
    arm_timer((*frame)->next_frame);
}

void CandidateWindow::show_plain(painter::PlainPainter& painter, const ScreenRect& work) {
    // Cleared first, because an earlier themed show may have left a content area and a due
    // animation frame behind.
    content_.reset();
    next_frame_.reset();
    const std::int32_t m = painter::plain_margin(style_dpi_);
    std::optional<painter::PlainPicture> picture = painter.paint(view_, *style_, m);
    if (!picture) {
        hide();
        return;
    }
    const display::Point panel = place_panel(caret_, work, picture->panel_width, picture->panel_height, m);
    click_.regions = std::move(picture->regions);
    click_.origin_x = panel.x;
    click_.origin_y = panel.y;
    // The picture has a margin of `m` round the panel: a panel at 300,400 with a margin of 12 puts
    // the window at 288,388. The input area below leaves the margin out, so clicks there miss this
    // window.
    auto presented = display_.present(window_, {panel.x - m, panel.y - m}, picture->pixmap);
    if (!presented) {
        VLOG_DEBUG(LOG_TARGET, "candidate window not presented", log::field("error", presented.error()));
        hide();
        return;
    }
    display_.set_input_area(window_, ScreenRect{m, m, m + picture->panel_width, m + picture->panel_height});
    shown_ = true;
}

void CandidateWindow::hide() {
    display_.hide(window_);
    click_.clear();
    shown_ = false;
    content_.reset();
    next_frame_.reset();
    if (key_hint_) key_hint_->hide();
    // The renderer is shared and holds animations of its own, so clearing `next_frame_` alone
    // would not end them.
    if (painter::SharedRenderer* shared = renderer_ != nullptr ? renderer_->get() : nullptr) {
        shared->text.stop_animations();
    }
}

void CandidateWindow::deliver(CandidateWindowEvent event) const {
    if (!sink_) return;
    // A sink that throws loses this one event; the exception doesn't reach the UI thread's event
    // handling.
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
        // Small wheel movements add up in `wheel_remainder`, and a page step is sent only when
        // wheel_step() yields one.
        if (auto step = wheel_step(click_.wheel_remainder, wheel->delta)) deliver(window::PageStep{*step});
        return true;
    }
    const auto* pointer = std::get_if<PointerEvent>(&event);
    if (pointer == nullptr || pointer->window != window_) return false;
    // Events that arrive after hiding are still this window's, so they are taken without effect.
    if (!shown_) return true;
    const auto target = click_.hit_test(pointer->screen.x, pointer->screen.y);
    if (!target) return true;
    // The left button acts on press, the right one on release, so one right click asks for one
    // menu.
    if (pointer->kind == PointerEvent::Kind::Press && pointer->button == PointerEvent::Button::Left) {
        deliver(window::Click{*target});
    } else if (pointer->kind == PointerEvent::Kind::Release && pointer->button == PointerEvent::Button::Right) {
        // A candidate and its translation both lead to the candidate's menu; other targets leave
        // the position empty and send nothing.
        std::optional<std::uint64_t> position;
        if (const auto* candidate = std::get_if<hit::Candidate>(&*target)) position = candidate->position;
        if (const auto* translation = std::get_if<hit::Translation>(&*target)) position = translation->position;
        if (position) deliver(window::ContextMenu{*position, pointer->screen.x, pointer->screen.y});
    }
    return true;
}

}  // namespace veltrana::server::ui::candidates
