#pragma once
// The candidate window: next to the caret, below it when it fits, else
// above, inside the work area of the caret's monitor, at that display's
// scale. It never takes the focus; a click on a candidate, a right click and
// the wheel go to the dispatch through the sink.

#include "ui/candidates/click.hpp"
#include "ui/candidates/key_hint.hpp"
#include "ui/candidates/view.hpp"
#include "ui/display/display.hpp"
#include "ui/handles.hpp"
#include "ui/painter/plain.hpp"
#include "ui/painter/renderer_cell.hpp"

#include <chrono>

#include <functional>
#include <memory>
#include <optional>

namespace veltrana::server::ui::candidates {

using CandidateSink = std::function<void(CandidateWindowEvent)>;

// Where a panel of size w x h goes for the caret: its top-left corner.
// `gap_above` is the extra room kept between the caret and a panel placed
// above it.
display::Point place_panel(const ScreenRect& caret, const ScreenRect& work, std::int32_t w, std::int32_t h,
                           std::int32_t gap_above);

// The period of the animation timer for a renderer's delay: 10 to 1000 ms.
std::int64_t timer_period_ms(std::int64_t delay_ms);

// Where the picture of a themed render goes: the content's top-left corner
// for the caret, keeping 2 pixel rows between the caret and the shadow's
// visible rows (`shadow_above` and `shadow_below` of them).
display::Point place_content(const ScreenRect& caret, const ScreenRect& work, std::int32_t w, std::int32_t h,
                             std::int32_t shadow_above, std::int32_t shadow_below);

class CandidateWindow {
public:
    using Clock = std::chrono::steady_clock;

    // `renderer`: the UI thread's renderer cell, which outlives the window;
    // null draws plain only.
    static base::Result<std::unique_ptr<CandidateWindow>, std::string> create(display::Display& display,
                                                                             CandidateSink sink,
                                                                             painter::RendererCell* renderer = nullptr);
    ~CandidateWindow();
    CandidateWindow(const CandidateWindow&) = delete;
    CandidateWindow& operator=(const CandidateWindow&) = delete;

    void set_frame(const CandidatesView& view);
    // Paints the stored content with the theme renderer, else with
    // `painter`, and shows it at the caret (the last one when the frame
    // brings none); hidden when there is nothing to show or presenting fails.
    void show(const std::optional<ScreenRect>& caret, painter::PlainPainter* painter);
    void hide();
    // When the next animation frame is due; none while nothing moves.
    std::optional<Clock::time_point> next_frame() const { return next_frame_; }
    // Paints the next animation frame where the last themed picture went.
    void on_animation_timer();
    // Acts on an event of this window; false when it belongs to another.
    bool on_event(const display::Event& event);

    display::WindowId id() const { return window_; }
    bool shown() const { return shown_; }
    // The themed picture's content on the screen (what the key hint is placed
    // beside); none after a plain show or while hidden.
    const std::optional<ScreenRect>& content() const { return content_; }
    const ScreenRect& caret() const { return caret_; }
    bool dark() const { return style_dark_; }
    std::uint32_t dpi() const { return style_dpi_; }
    // Whether the last themed show placed the list above the caret.
    bool above() const { return above_; }
    const CandidateView& view() const { return view_; }
    const ClickState& click_state() const { return click_; }
    // None when its window could not be made.
    const KeyHintWindow* key_hint() const { return key_hint_.get(); }

private:
    CandidateWindow(display::Display& display, display::WindowId window, CandidateSink sink,
                    painter::RendererCell* renderer)
        : display_(display), window_(window), sink_(std::move(sink)), renderer_(renderer) {}
    void deliver(CandidateWindowEvent event) const;
    std::optional<render::renderer::RenderedFrame> render(painter::SharedRenderer& shared, bool above);
    // False when the renderer gave nothing, so that the plain drawing takes over.
    bool show_themed(painter::SharedRenderer& shared, const ScreenRect& work);
    void show_plain(painter::PlainPainter& painter, const ScreenRect& work);
    void arm_timer(const std::optional<tessaline::Duration>& delay);
    void show_inner(painter::PlainPainter* painter);

    display::Display& display_;
    display::WindowId window_;
    CandidateSink sink_;
    painter::RendererCell* renderer_ = nullptr;
    CandidateView view_;
    std::optional<KeyHint> key_hint_data_;
    std::unique_ptr<KeyHintWindow> key_hint_;
    ClickState click_;
    ScreenRect caret_{};
    std::optional<painter::PlainStyle> style_;
    std::uint32_t style_dpi_ = 0;
    bool style_dark_ = false;
    bool shown_ = false;
    bool above_ = false;
    // Where the last themed picture went: the animation frames go there too.
    display::Point position_;
    std::optional<ScreenRect> content_;
    std::optional<Clock::time_point> next_frame_;
};

}  // namespace veltrana::server::ui::candidates
