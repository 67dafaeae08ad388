#pragma once
// The candidate's context menu: a list of actions beside the cursor that
// never takes the focus. The item under the pointer is highlighted; a click
// on an item hides the menu and reports the choice with the candidate's
// text, so that the dispatch can tell when the page has changed meanwhile.
// A click outside passes to the window below and keeps the menu open.

#include "ui/candidate_menu.hpp"
#include "ui/candidates/candidate_window.hpp"
#include "ui/display/display.hpp"
#include "ui/painter/plain.hpp"

#include <memory>
#include <optional>

namespace veltrana::server::ui::candidates {

// Where the menu's panel goes for the point: right of and below it, else
// left of (right edge at the point) and above (bottom edge at the point),
// each direction on its own.
display::Point place_menu(display::Point point, const ScreenRect& work, std::int32_t w, std::int32_t h);

class CandidateMenuWindow {
public:
    // With a theme renderer in `renderer` the menu takes the renderer's
    // popup look, else the plain one.
    static base::Result<std::unique_ptr<CandidateMenuWindow>, std::string> create(
        display::Display& display, CandidateSink sink, painter::RendererCell* renderer = nullptr);
    ~CandidateMenuWindow();
    CandidateMenuWindow(const CandidateMenuWindow&) = delete;
    CandidateMenuWindow& operator=(const CandidateMenuWindow&) = delete;

    void show(const CandidateMenu& menu, painter::PlainPainter* painter, bool dark);
    void hide();
    bool on_event(const display::Event& event);

    bool shown() const { return menu_.has_value(); }
    std::optional<std::size_t> hover() const { return hover_; }
    // The panel's top-left corner on the screen and the items' rectangles
    // relative to it.
    display::Point origin() const { return origin_; }
    const std::vector<painter::HitRegion>& regions() const { return regions_; }

private:
    CandidateMenuWindow(display::Display& display, display::WindowId window, CandidateSink sink,
                        painter::RendererCell* renderer)
        : display_(display), window_(window), sink_(std::move(sink)), renderer_(renderer) {}
    bool render_and_present();
    // True when the themed menu was shown; false sends it to the plain one.
    bool present_themed(std::uint32_t dpi);
    std::optional<std::size_t> item_at(display::Point screen) const;

    display::Display& display_;
    display::WindowId window_;
    CandidateSink sink_;
    painter::RendererCell* renderer_ = nullptr;
    // The menu's own text context, made at its first themed show, so that a
    // menu never disturbs the candidate window's animation state.
    painter::WindowTextContext text_;
    std::optional<CandidateMenu> menu_;
    painter::PlainPainter* painter_ = nullptr;
    bool dark_ = false;
    std::optional<std::size_t> hover_;
    display::Point origin_;
    std::int32_t margin_ = 0;
    std::vector<painter::HitRegion> regions_;
};

}  // namespace veltrana::server::ui::candidates
