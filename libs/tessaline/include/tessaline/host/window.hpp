#pragma once
// The window system seen by the host: a few operations on one window and
// the events it reports, in the toolkit's own terms. The SDL2 window
// implements it; tests use a fake that records what the host asked for.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "tessaline/color.hpp"
#include "tessaline/geometry.hpp"
#include "tessaline/host/application.hpp"
#include "tessaline/interact/input.hpp"
#include "veltrana-base/result.hpp"

namespace tessaline::host {

class Window {
public:
    virtual ~Window() = default;
    // Physical pixels.
    virtual std::uint32_t width() const = 0;
    virtual std::uint32_t height() const = 0;
    virtual float scale_factor() const = 0;
    // The scale to draw at where the window system reports none of its own
    // (its units are pixels already); ignored where it reports one.
    virtual void set_content_scale(float scale) { (void)scale; }
    virtual Theme theme() const { return Theme::Light; }
    // The desktop's accent colour, opaque; none when it names none.
    virtual std::optional<Color> accent() const { return std::nullopt; }
    // Requests coalesce into one redraw event.
    virtual void request_redraw() = 0;
    virtual void set_cursor(ui::CursorKind kind) = 0;
    virtual void set_ime_allowed(bool allowed) = 0;
    virtual void set_ime_area(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height) = 0;
    virtual void set_outer_position(std::int32_t x, std::int32_t y) = 0;
    // Physical pixels; a window system with other units rounds.
    virtual void set_inner_size(std::uint32_t width, std::uint32_t height) = 0;
    virtual void set_visible(bool visible) = 0;
    // Minimised (iconified) by the user or the desktop: raising alone would
    // leave it on the task bar.
    virtual bool minimized() const { return false; }
    // Brings a minimised window back to its size and place.
    virtual void restore() {}
    // Raises the window and gives it the keyboard focus.
    virtual void focus() = 0;
    // Pixels 0xAARRGGBB, rows top to bottom, width x height of them.
    virtual veltrana::base::Result<void, std::string> present(std::span<const std::uint32_t> pixels,
                                                              std::uint32_t width, std::uint32_t height) = 0;
    // Only the given rectangles of the pixels changed since the last
    // present (window pixels, inside width x height); a window that cannot
    // update parts presents everything.
    virtual veltrana::base::Result<void, std::string> present_rects(std::span<const std::uint32_t> pixels,
                                                                    std::uint32_t width, std::uint32_t height,
                                                                    std::span<const IntRect> rects) {
        (void)rects;
        return present(pixels, width, height);
    }
    virtual void end_loop() = 0;
};

namespace window_event {
struct Resized {};
// The window system lost what the window showed: present it all again.
struct Exposed {};
struct CloseRequested {};
struct Focused {
    bool gained = true;
};
// A key press: the key it maps to, if any, and the text it types.
struct KeyPressed {
    std::optional<ui::Key> key;
    std::string text;
};
struct Modifiers {
    bool shift = false, alt = false, ctrl = false, logo = false;
};
struct Preedit {
    std::string text;
};
struct Commit {
    std::string text;
};
struct PointerMoved {
    float x = 0, y = 0;
};
struct PointerLeft {};
// The platform's own sign: positive y scrolls towards the top.
struct WheelPixels {
    float x = 0, y = 0;
};
struct WheelLines {
    float x = 0, y = 0;
};
struct Button {
    enum Which : std::uint8_t { Left, Right, Other };
    Which which = Left;
    bool pressed = true;
};
struct ThemeChanged {
    Theme theme = Theme::Light;
};
struct AccentChanged {
    std::optional<Color> accent;
};
struct RedrawRequested {};
}  // namespace window_event

using WindowEvent =
    std::variant<window_event::Resized, window_event::Exposed, window_event::CloseRequested, window_event::Focused, window_event::KeyPressed,
                 window_event::Modifiers, window_event::Preedit, window_event::Commit, window_event::PointerMoved,
                 window_event::PointerLeft, window_event::WheelPixels, window_event::WheelLines, window_event::Button,
                 window_event::ThemeChanged, window_event::AccentChanged, window_event::RedrawRequested>;

}  // namespace tessaline::host
