#pragma once
// The symbol panel's window: the dispatch's panel view drawn by the theme
// renderer (the default theme's while the other windows draw plain) below
// the caret, or below the mouse pointer when no caret is known. Clicks,
// double clicks, a drag across the draft text and the wheel go back to the
// dispatch as panel events.

#include "ui/display/display.hpp"
#include "ui/events.hpp"
#include "ui/painter/renderer_cell.hpp"
#include "ui/panel_view.hpp"

#include "veltrana-base/result.hpp"
#include "veltrana-render/renderer/hit.hpp"
#include "veltrana-render/renderer/rendered.hpp"

#include "tessaline/text/font_library.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veltrana::server::ui::panel {

// The event a click on a panel target sends; `double_click` counts for a
// cell only, `shift` (extend the selection) for a caret position only.
SymbolPanelEvent click_event(const render::renderer::PanelHit& hit, bool double_click, bool shift);

class SymbolPanel {
public:
    using Sink = std::function<void(SymbolPanelEvent)>;
    using FontLoader = std::function<base::Result<tessaline::FontLibrary, std::string>()>;

    // Two presses this close in time and place make a double click.
    static constexpr std::uint32_t double_click_ms = 500;
    static constexpr std::int32_t double_click_distance = 4;

    // `renderer`: the UI thread's cell, which outlives the panel; null or
    // empty draws with the default theme. `fonts` loads the panel's own
    // font library on the first show.
    static base::Result<std::unique_ptr<SymbolPanel>, std::string> create(display::Display& display, Sink sink,
                                                                         painter::RendererCell* renderer = nullptr,
                                                                         FontLoader fonts = {});
    ~SymbolPanel();
    SymbolPanel(const SymbolPanel&) = delete;
    SymbolPanel& operator=(const SymbolPanel&) = delete;

    void show(const PanelView& view, const std::optional<ScreenRect>& anchor);
    void hide();
    // Loads the theme's fonts into the panel's text context after an
    // appearance change; nothing before the first show.
    void reload_fonts();
    // Acts on an event of this window; false when it belongs to another.
    bool on_event(const display::Event& event);

    display::WindowId id() const { return window_; }
    bool shown() const { return visible_; }
    // Off for good once its fonts could not be loaded.
    bool disabled() const { return disabled_; }
    // The content's top-left corner on the screen and its size.
    display::Point origin() const { return origin_; }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    const std::vector<render::renderer::HitRegion>& regions() const { return regions_; }
    bool dragging() const { return dragging_; }

private:
    SymbolPanel(display::Display& display, display::WindowId window, Sink sink, painter::RendererCell* renderer,
                FontLoader fonts)
        : display_(display), window_(window), sink_(std::move(sink)), renderer_(renderer), fonts_(std::move(fonts)) {}
    render::Renderer current_renderer() const;
    // The text context, made on first use; null while switched off.
    render::renderer::RenderedWindow* text();
    const render::renderer::PanelHit* hit(display::Point screen) const;
    void press(const display::PointerEvent& pointer);
    void deliver(SymbolPanelEvent event) const;

    display::Display& display_;
    display::WindowId window_;
    Sink sink_;
    painter::RendererCell* renderer_ = nullptr;
    FontLoader fonts_;
    std::optional<render::renderer::RenderedWindow> text_;
    bool disabled_ = false;
    bool visible_ = false;
    std::vector<render::renderer::HitRegion> regions_;
    display::Point origin_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    bool dragging_ = false;
    std::uint64_t drag_position_ = 0;
    std::int32_t wheel_remainder_ = 0;
    // The last press that could begin a double click.
    struct Press {
        std::uint32_t time = 0;
        display::Point at;
    };
    std::optional<Press> last_press_;
};

}  // namespace veltrana::server::ui::panel
