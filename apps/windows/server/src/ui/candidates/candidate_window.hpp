#pragma once
// The candidate window: next to the caret, below it when it fits, else
// above, inside the work area of the caret's monitor, at that display's
// scale. It never takes the focus; a click on a candidate, a right click and
// the wheel go to the dispatch through the sink.

#include "ui/candidates/click.hpp"
#include "ui/candidates/view.hpp"
#include "ui/display/display.hpp"
#include "ui/handles.hpp"
#include "ui/painter/plain.hpp"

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

class CandidateWindow {
public:
    static base::Result<std::unique_ptr<CandidateWindow>, std::string> create(display::Display& display,
                                                                             CandidateSink sink);
    ~CandidateWindow();
    CandidateWindow(const CandidateWindow&) = delete;
    CandidateWindow& operator=(const CandidateWindow&) = delete;

    void set_frame(const CandidatesView& view);
    // Paints the stored content with `painter` and shows it at the caret
    // (the last one when the frame brings none); hidden when there is
    // nothing to show or presenting fails.
    void show(const std::optional<ScreenRect>& caret, painter::PlainPainter* painter);
    void hide();
    // Acts on an event of this window; false when it belongs to another.
    bool on_event(const display::Event& event);

    display::WindowId id() const { return window_; }
    bool shown() const { return shown_; }
    const CandidateView& view() const { return view_; }
    const ClickState& click_state() const { return click_; }

private:
    CandidateWindow(display::Display& display, display::WindowId window, CandidateSink sink)
        : display_(display), window_(window), sink_(std::move(sink)) {}
    void deliver(CandidateWindowEvent event) const;

    display::Display& display_;
    display::WindowId window_;
    CandidateSink sink_;
    CandidateView view_;
    ClickState click_;
    ScreenRect caret_{};
    std::optional<painter::PlainStyle> style_;
    std::uint32_t style_dpi_ = 0;
    bool style_dark_ = false;
    bool shown_ = false;
};

}  // namespace veltrana::server::ui::candidates
