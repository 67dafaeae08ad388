#pragma once
// The floating status bar: four cells (the mode, the punctuation, the
// symbol panel, the settings gear) that show the input state and are its
// buttons. A click on one of the first three goes to the dispatch; the bar
// can be dragged anywhere inside the work area, and the end of a drag
// reports the new position.

#include "ui/display/display.hpp"
#include "ui/painter/plain.hpp"
#include "ui/painter/renderer_cell.hpp"
#include "ui/status_bar_state.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace veltrana::server::ui::status {

// The mode cell's text: the first rule that holds of Vietnamese "越",
// English "英", zhuyin "注", a scheme name "中 · name", else "中".
std::string mode_label(bool vietnamese, bool english, bool zhuyin, const std::optional<std::string>& scheme);

// The punctuation cell's glyphs.
std::string punctuation_glyphs(bool full_width);

class StatusBar {
public:
    using Sink = std::function<void(StatusBarAction)>;
    // The gear: the settings program.
    using OpenSettings = std::function<void()>;

    // With a theme renderer in `renderer` the bar is drawn from the theme's
    // status section, else plain.
    static base::Result<std::unique_ptr<StatusBar>, std::string> create(display::Display& display, Sink sink,
                                                                       OpenSettings open_settings,
                                                                       painter::RendererCell* renderer = nullptr);
    ~StatusBar();
    StatusBar(const StatusBar&) = delete;
    StatusBar& operator=(const StatusBar&) = delete;

    void show(const StatusBarState& state, painter::PlainPainter* painter);
    // Paints the last state again (the desktop's appearance changed).
    void repaint(painter::PlainPainter* painter) {
        if (state_) show(StatusBarState(*state_), painter);
    }
    void hide();
    bool on_event(const display::Event& event);

    bool shown() const { return shown_; }
    // The content's top-left corner on the screen.
    std::optional<display::Point> position() const { return position_; }
    // Right edges of the four cells, in content coordinates.
    const std::vector<std::int32_t>& edges() const { return edges_; }

private:
    StatusBar(display::Display& display, display::WindowId window, Sink sink, OpenSettings open,
              painter::RendererCell* renderer)
        : display_(display),
          window_(window),
          sink_(std::move(sink)),
          open_settings_(std::move(open)),
          renderer_(renderer) {}
    bool present_at(display::Point content);
    // The picture from the theme; false when there is no renderer or it
    // fails, and the plain drawing takes over for this show.
    bool paint_themed(const StatusBarState& state, std::uint32_t dpi, bool dark);
    bool paint_plain(const StatusBarState& state, painter::PlainPainter& painter, std::uint32_t dpi, bool dark);
    void deliver(StatusBarAction action) const;

    display::Display& display_;
    display::WindowId window_;
    Sink sink_;
    OpenSettings open_settings_;
    painter::RendererCell* renderer_ = nullptr;
    std::optional<StatusBarState> state_;
    std::optional<display::Point> position_;
    std::optional<tessaline::Pixmap> picture_;
    // From the picture's corner to the content's (the shadow's margin).
    std::int32_t offset_x_ = 0;
    std::int32_t offset_y_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<std::int32_t> edges_;
    bool shown_ = false;
    // A press on the bar: where, and whether it has turned into a drag.
    std::optional<display::Point> pressed_;
    display::Point pressed_position_;
    bool dragging_ = false;
};

}  // namespace veltrana::server::ui::status
