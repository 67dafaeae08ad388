#pragma once
// The display the engine's windows live on, as the UI thread sees it: popup
// windows that never take the focus and are shown by presenting a
// premultiplied picture at a screen point, the work area of a monitor, the
// screen's DPI and the desktop's light or dark preference, and the pointer
// and key events of those windows. The X11 implementation is beside it; the
// tests use the fake.

#include "veltrana-platform/pipe/client_message.hpp"

#include "veltrana-base/result.hpp"
#include "tessaline/host/screen_scale.hpp"
#include "tessaline/pixmap.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace veltrana::server::ui::display {

using platform::pipe::protocol::ScreenRect;

using WindowId = std::uint64_t;

// What a window is for; it decides whether it may take keyboard input (only
// the translation editor does) and whether the pointer passes through it
// (the key hint).
enum class WindowKind : std::uint8_t { Candidates, KeyHint, CandidateMenu, Editor, SymbolPanel, StatusBar };

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// A button press or release, a move, or the pointer leaving a window.
// Coordinates are the window's and the screen's, in physical pixels.
struct PointerEvent {
    enum class Kind : std::uint8_t { Press, Release, Motion, Leave };
    enum class Button : std::uint8_t { None = 0, Left = 1, Middle = 2, Right = 3 };
    Kind kind = Kind::Press;
    WindowId window = 0;
    Button button = Button::None;
    Point at;
    Point screen;
    // Whether Shift was held.
    bool shift = false;
    // The server's clock in milliseconds (it wraps); what tells a double
    // click from two clicks.
    std::uint32_t time = 0;
    friend bool operator==(const PointerEvent&, const PointerEvent&) = default;
};

// Wheel movement in 120ths of a notch; positive turns away from the user.
struct WheelEvent {
    WindowId window = 0;
    std::int32_t delta = 0;
    Point at;
    friend bool operator==(const WheelEvent&, const WheelEvent&) = default;
};

// A key pressed in a window that takes keyboard input.
struct KeyEvent {
    WindowId window = 0;
    std::uint32_t keysym = 0;
    // What the key types, UTF-8; empty for keys that type nothing.
    std::string text;
    bool control = false;
    bool shift = false;
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

using Event = std::variant<PointerEvent, WheelEvent, KeyEvent>;

// An event as one window sees it: whether it is the window's at all, and
// its pointer event when it is one (null for a wheel turn or a key).
struct RoutedEvent {
    bool owned = false;
    const PointerEvent* pointer = nullptr;
};
RoutedEvent route(const Event& event, WindowId window);

class Display {
public:
    virtual ~Display() = default;

    // The descriptor that turns readable when events arrive; -1 for none.
    virtual int connection_fd() const = 0;
    // A hidden window of size 0 x 0.
    virtual base::Result<WindowId, std::string> create_window(WindowKind kind, std::string_view title) = 0;
    virtual void destroy_window(WindowId window) = 0;
    // Shows `picture` (premultiplied) with its top-left corner at `at`; the
    // window takes the picture's size and is raised above the others.
    virtual base::Result<void, std::string> present(WindowId window, Point at, const tessaline::Pixmap& picture) = 0;
    virtual void hide(WindowId window) = 0;
    // Only `area` (window coordinates) of the window takes the pointer; the
    // rest (a shadow) lets clicks through to what lies below. Where the
    // display cannot shape input the whole window keeps taking it.
    virtual void set_input_area(WindowId /*window*/, const ScreenRect& /*area*/) {}
    // The work area of the monitor that holds `at`, else of the nearest one.
    virtual ScreenRect work_area(Point at) const = 0;
    // Dots per inch the windows draw at, never below 96.
    virtual std::uint32_t dpi() const = 0;
    // Where the mouse pointer is on the screen; (0, 0) when it cannot be told.
    virtual Point pointer_position() const = 0;
    // Whether the desktop prefers dark windows; light when it cannot be read.
    virtual bool prefers_dark() const = 0;
    // Every event that has arrived, in order; never waits.
    virtual std::vector<Event> take_events() = 0;
    // The pointer goes to `window` until released (a drag that leaves it).
    virtual void grab_pointer(WindowId window) = 0;
    virtual void release_pointer() = 0;
    // Whether the connection still works; a lost one shows nothing more.
    virtual bool alive() const = 0;
    // A second descriptor that turns readable when the desktop's light or
    // dark preference changes; -1 when it is not followed.
    virtual int appearance_fd() const { return -1; }
    // True once after the desktop's preference has changed (prefers_dark()
    // then tells the new one); never waits.
    virtual bool take_appearance_change() { return false; }
    // Whether pictures reach the display through memory shared with it
    // rather than through the connection.
    virtual bool shares_memory() const { return false; }
};

struct X11Options {
    // Put pictures through MIT-SHM where the server offers it (a local
    // server); else, or when attaching fails, through the connection.
    bool shared_memory = true;
};

// The X server named by DISPLAY; an error when it is unset or cannot be
// reached.
base::Result<std::unique_ptr<Display>, std::string> open_x11_display(X11Options options = {});

// The bytes an X server with a 32-bit ARGB visual takes for a pixel row on a
// little-endian client: blue, green, red, alpha, premultiplied.
std::vector<std::uint8_t> to_bgra_bytes(const tessaline::Pixmap& picture);
// The same into `out`, rows `stride` bytes apart (at least 4 x width).
void write_bgra_bytes(const tessaline::Pixmap& picture, std::uint8_t* out, std::size_t stride);

// The DPI of the X resources or the screen's size (the toolkit's reading).
using tessaline::host::dpi_from;

}  // namespace veltrana::server::ui::display
