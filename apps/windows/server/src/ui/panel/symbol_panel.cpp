/*
 * Shows the symbol panel in a window of its own and turns pointer input on it into events for a
 * sink. show() renders the view, places and presents the picture, and only then stores the
 * picture's origin and click regions. on_event() tests later clicks and drags against that stored
 * state through hit(), and deliver() hands the result to the sink. The text context is made on
 * first use and kept. hide() clears the input state, so nothing carries over to the next opening.
 */
#include "ui/panel/symbol_panel.hpp"

#include "ui/candidates/candidate_window.hpp"
#include "ui/candidates/click.hpp"
#include "ui/candidates/view.hpp"
#include "ui/painter/plain.hpp"
#include "ui/panel/render_view.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-render/renderer/context.hpp"
#include "veltrana-render/renderer/panel.hpp"
#include "veltrana-render/renderer/theme_fonts.hpp"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <type_traits>
#include <variant>

namespace veltrana::server::ui::panel {

#define LOG_TARGET "ui::panel"

namespace log = base::log;
using render::renderer::PanelHit;
using Kind = SymbolPanelEvent::Kind;

// The meaning of the flag depends on the kind: a double click for a cell, shift for a caret, and
// false for the rest. The number is the index or the caret position, and 0 for a close.
SymbolPanelEvent click_event(const PanelHit& hit, bool double_click, bool shift) {
    return std::visit(
        [&](const auto& h) -> SymbolPanelEvent {
            using H = std::decay_t<decltype(h)>;
            if constexpr (std::is_same_v<H, PanelHit::Group>) {
                return {Kind::VisibleTab, false, h.index};
            } else if constexpr (std::is_same_v<H, PanelHit::Section>) {
                return {Kind::TabClick, false, h.index};
            } else if constexpr (std::is_same_v<H, PanelHit::Cell>) {
                return {Kind::CellClick, double_click, h.index};
            } else if constexpr (std::is_same_v<H, PanelHit::Caret>) {
                return {Kind::Caret, shift, h.position};
            } else if constexpr (std::is_same_v<H, PanelHit::Candidate>) {
                return {Kind::PageCandidate, false, h.index};
            } else {
                // The last branch accepts Close alone, so a new kind of hit fails to compile here
                // until it gets a branch.
                static_assert(std::is_same_v<H, PanelHit::Close>);
                return {Kind::Close, false, 0};
            }
        },
        hit.value);
}

base::Result<std::unique_ptr<SymbolPanel>, std::string> SymbolPanel::create(display::Display& display, Sink sink,
                                                                            painter::RendererCell* renderer,
                                                                            FontLoader fonts) {
    auto window = display.create_window(display::WindowKind::SymbolPanel, "岚栖符号面板");
    if (!window) return base::err(window.error());
    if (!fonts) {
        fonts = []() -> base::Result<tessaline::FontLibrary, std::string> {
            auto library = tessaline::FontLibrary::load("zh-CN");
            if (!library) return base::err(library.error().describe());
            return std::move(*library);
        };
    }
    return std::unique_ptr<SymbolPanel>(
        new SymbolPanel(display, *window, std::move(sink), renderer, std::move(fonts)));
}

SymbolPanel::~SymbolPanel() {
    // The pointer grab is given up while the window that holds it still exists.
    if (dragging_) display_.release_pointer();
    display_.destroy_window(window_);
}

// Asked for on each use rather than stored, so a renderer rebuilt by the cell is picked up.
// Without a cell, or while the cell is empty, the panel still draws with the default theme.
render::Renderer SymbolPanel::current_renderer() const {
    painter::SharedRenderer* shared = renderer_ != nullptr ? renderer_->get() : nullptr;
    return shared != nullptr ? shared->renderer : render::Renderer::default_theme();
}

// A load failure disables the panel for the life of this object, so the loader is not called and
// the warning not logged at each show(). Success is kept in text_ and returned directly from then
// on.
render::renderer::RenderedWindow* SymbolPanel::text() {
    if (text_) return &*text_;
    if (disabled_) return nullptr;
    auto library = fonts_();
    if (!library) {
        VLOG_WARN(LOG_TARGET, "symbol panel font library failed to load, panel disabled",
                  log::field("error", library.error()));
        disabled_ = true;
        return nullptr;
    }
    text_.emplace(render::renderer::new_text_context(std::move(*library)));
    // No translucent material: the X windows have no blur behind them.
    text_->material_allowed = false;
    render::renderer::load_theme_fonts(text_->fonts, current_renderer());
    return &*text_;
}

void SymbolPanel::reload_fonts() {
    // With no context yet there is nothing to do, because text() loads the current theme's fonts
    // when it makes one.
    if (text_) render::renderer::load_theme_fonts(text_->fonts, current_renderer());
}

void SymbolPanel::show(const PanelView& view, const std::optional<ScreenRect>& anchor) {
    // Without a caret an open panel stays where it is (a tab change does
    // not move it); a closed one opens below the mouse pointer.
    std::optional<ScreenRect> at = anchor;
    if (!at && !visible_) {
        const display::Point pointer = display_.pointer_position();
        at = ScreenRect{pointer.x, pointer.y, pointer.x, pointer.y + 16};
    }
    // Picks the point whose work area applies; a panel that keeps its place uses its own origin.
    const display::Point corner = at ? display::Point{at->left, at->top} : origin_;
    render::renderer::RenderedWindow* context = text();
    if (context == nullptr) return;
    const ScreenRect work = display_.work_area(corner);
    const std::uint32_t dpi = std::max<std::uint32_t>(display_.dpi(), 96);
    const bool dark =
        candidates::uses_dark_appearance(static_cast<std::uint8_t>(view.appearance), display_.prefers_dark());
    auto frame = render::renderer::panel::render_symbol_panel(*context, render_view(view),
                                                              current_renderer().with_dark(dark),
                                                              painter::window_scale(dpi));
    // Each failure from here on hides the panel, so an older picture is not left on screen with
    // regions that no longer fit the view.
    if (!frame) {
        VLOG_WARN(LOG_TARGET, "symbol panel render failed", log::field("error", frame.error().describe()));
        hide();
        return;
    }
    std::optional<tessaline::Pixmap> pixmap = painter::frame_pixmap(*frame);
    if (!pixmap || frame->content_width < 1 || frame->content_height < 1) {
        VLOG_WARN(LOG_TARGET, "symbol panel render failed", log::field("error", std::string("an empty picture")));
        hide();
        return;
    }
    display::Point content = origin_;
    // Placement works on the panel without its shadow, and the visible shadow above and below is
    // passed along separately. With no anchor the stored origin is used unchanged.
    if (at) {
        const auto [above, below] = render::renderer::visible_shadow_extents(*frame);
        content = candidates::place_content(*at, work, frame->content_width, frame->content_height,
                                            static_cast<std::int32_t>(above), static_cast<std::int32_t>(below));
    }
    // The window also holds the shadow's margin, so its corner lies up and left of the content.
    // Content at (300, 200) with a content offset of (20, 16) puts the window at (280, 184).
    if (auto presented =
            display_.present(window_, {content.x - frame->content_x, content.y - frame->content_y}, *pixmap);
        !presented) {
        VLOG_WARN(LOG_TARGET, "symbol panel present failed", log::field("error", presented.error()));
        hide();
        return;
    }
    // Clicks on the shadow go to the window below.
    display_.set_input_area(window_, ScreenRect{frame->content_x, frame->content_y,
                                                frame->content_x + frame->content_width,
                                                frame->content_y + frame->content_height});
    // Stored only once the picture is on screen, and together, since hit() measures against
    // origin_ and regions_ as a pair. The origin is the content's corner, not the window's.
    origin_ = content;
    width_ = frame->content_width;
    height_ = frame->content_height;
    regions_ = std::move(frame->regions);
    visible_ = true;
}

// Forgetting the last press keeps the first click after reopening from completing a double click
// begun before. The wheel's partial step goes for the same reason, and a running drag ends with
// its pointer grab.
void SymbolPanel::hide() {
    display_.hide(window_);
    visible_ = false;
    wheel_remainder_ = 0;
    regions_.clear();
    last_press_.reset();
    if (dragging_) {
        dragging_ = false;
        display_.release_pointer();
    }
}

// Screen coordinates become offsets from the content's corner: with the origin at (300, 200), a
// press at (310, 225) is tested as (10, 25). The result points into regions_, so it is valid only
// until show() or hide() replaces them. Regions with another kind of target count as a miss.
const PanelHit* SymbolPanel::hit(display::Point screen) const {
    const auto x = static_cast<float>(std::int64_t{screen.x} - origin_.x);
    const auto y = static_cast<float>(std::int64_t{screen.y} - origin_.y);
    const render::renderer::HitRegion* region = render::renderer::hit_test(regions_, x, y);
    if (region == nullptr) return nullptr;
    return std::get_if<PanelHit>(&region->target.value);
}

void SymbolPanel::deliver(SymbolPanelEvent event) const {
    VLOG_DEBUG(LOG_TARGET, "symbol panel click", log::field("kind", static_cast<std::uint64_t>(event.kind)),
               log::field("flag", event.flag), log::field("number", event.number));
    if (!sink_) return;
    // A standard exception from the sink is logged and stops here, so it does not unwind through
    // the event handling.
    try {
        sink_(event);
    } catch (const std::exception& fault) {
        VLOG_WARN(LOG_TARGET, "symbol panel event lost", log::field("error", std::string(fault.what())));
    }
}

void SymbolPanel::press(const display::PointerEvent& pointer) {
    // X sends two presses where a double click is meant: the second one
    // close enough to the first in time and place stands for it, and a
    // third one begins anew.
    const bool double_click =
        last_press_ && pointer.time - last_press_->time <= double_click_ms &&
        std::abs(pointer.screen.x - last_press_->at.x) <= double_click_distance &&
        std::abs(pointer.screen.y - last_press_->at.y) <= double_click_distance;
    // Three quick presses on one spot therefore count as single, double, single. A press too late
    // or too far away replaces the stored one and can start a new pair. Presses that hit no region
    // are remembered too.
    if (double_click) {
        last_press_.reset();
    } else {
        last_press_ = Press{pointer.time, pointer.screen};
    }
    const PanelHit* target = hit(pointer.screen);
    if (target == nullptr) return;
    // The drag and its grab are set up before the event is delivered. A sink that hides the panel
    // in response then finds them in place and hide() can undo them; grabbing afterwards would
    // leave a hidden panel holding the pointer.
    if (const auto* caret = std::get_if<PanelHit::Caret>(&target->value)) {
        dragging_ = true;
        drag_position_ = caret->position;
        display_.grab_pointer(window_);
    }
    // click_event copies the index or position out before the sink runs, so the sink may redraw
    // the panel and replace the regions that target points into.
    deliver(click_event(*target, double_click, pointer.shift));
}

bool SymbolPanel::on_event(const display::Event& event) {
    using display::PointerEvent;
    if (const auto* wheel = std::get_if<display::WheelEvent>(&event)) {
        if (wheel->window != window_) return false;
        if (!visible_) return true;
        // The remainder carries wheel movement too small for a step over to the next event.
        if (auto step = candidates::wheel_step(wheel_remainder_, wheel->delta)) {
            // The signed step travels in an unsigned field: -1 arrives as 2^64 - 1, and the
            // receiver has to convert it back to a signed value.
            deliver({Kind::Scroll, false, static_cast<std::uint64_t>(*step)});
        }
        return true;
    }
    const display::RoutedEvent routed = display::route(event, window_);
    const PointerEvent* pointer = routed.pointer;
    // While hidden, the panel acts on no pointer event but still reports whether the event was its
    // own.
    if (pointer == nullptr || !visible_) return routed.owned;
    switch (pointer->kind) {
        case PointerEvent::Kind::Press:
            // Other buttons are consumed without effect and do not enter the double-click record.
            if (pointer->button == PointerEvent::Button::Left) press(*pointer);
            return true;
        case PointerEvent::Kind::Motion:
            if (dragging_) {
                const PanelHit* target = hit(pointer->screen);
                const auto* caret = target != nullptr ? std::get_if<PanelHit::Caret>(&target->value) : nullptr;
                // An event goes out only when the caret position changes. Dragging from 3 to 4
                // sends one Caret event with number 4, and further motion within 4 sends none. The
                // flag is true, as for a shift click. Off the text, the last position stands.
                if (caret != nullptr && caret->position != drag_position_) {
                    drag_position_ = caret->position;
                    deliver({Kind::Caret, true, caret->position});
                }
            }
            return true;
        case PointerEvent::Kind::Release:
            // Only the left button ends the drag; releasing another one leaves the grab in place.
            if (dragging_ && pointer->button == PointerEvent::Button::Left) {
                dragging_ = false;
                display_.release_pointer();
            }
            return true;
        // Leaving the window does not end a drag, which lasts until the left button is released or
        // the panel is hidden.
        case PointerEvent::Kind::Leave: return true;
    }
    return true;
}

}  // namespace veltrana::server::ui::panel
