/*
 * Draws the glow in borderless windows, one for each strip, that take no input and that the window
 * manager leaves alone. open_display prepares a connection with an alpha visual, open creates the
 * windows, present paints each strip into its own buffer and sends it, and close removes the
 * windows again. State holds all of this, and its destructor also releases what a failed
 * open_display or an omitted close leaves behind.
 */
#include "clipboard_app/system/neon/x11_glow.hpp"

#include <vector>

#include "clipboard_app/system/x11_clipboard.hpp"
#include "clipboard_app/system/x11_screen.hpp"

// Xlib's macros last, after every header of ours.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>

namespace veltrana::clipboard_app::system::neon {

namespace {

// Up to `count` values of a window property of 32-bit items.
std::vector<unsigned long> property_values(Display* d, Window window, Atom property, Atom type, long count) {
    Atom actual = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(d, window, property, 0, count, False, type, &actual, &format, &items, &after, &data) ==
            Success &&
        data) {
        // Xlib hands 32-bit items over as C longs, 8 bytes each on 64-bit Linux, so they are read
        // as unsigned long. A property of another type or format gives an empty result.
        if (actual == type && format == 32) {
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            values.assign(longs, longs + items);
        }
        XFree(data);
    }
    return values;
}

}  // namespace

struct X11Glow::State {
    Display* display = nullptr;
    XVisualInfo visual{};
    Colormap colormap = 0;

    struct Window_ {
        Window window = 0;
        GC gc = nullptr;
        Strip strip;
        std::vector<std::uint8_t> pixels;
    };
    std::vector<Window_> windows;

    // The connection goes last, since the other calls need it. A State left half built by
    // open_display has no windows and perhaps no colormap, which the checks allow for.
    ~State() {
        if (!display) return;
        for (auto& w : windows) {
            XFreeGC(display, w.gc);
            XDestroyWindow(display, w.window);
        }
        if (colormap) XFreeColormap(display, colormap);
        XCloseDisplay(display);
    }
};

base::Result<std::unique_ptr<X11Glow>, std::string> X11Glow::open_display(const char* name) {
    install_x_error_handler();
    auto state = std::make_unique<State>();
    state->display = XOpenDisplay(name);
    if (!state->display) return base::err(std::string("cannot open the X display"));
    Display* d = state->display;
    // The alpha byte needs a depth of 32; a 24-bit visual has no room for it.
    if (!XMatchVisualInfo(d, DefaultScreen(d), 32, TrueColor, &state->visual))
        return base::err(std::string("the X server offers no 32-bit visual"));
    int event = 0, error = 0;
    if (!XFixesQueryExtension(d, &event, &error)) return base::err(std::string("the X server has no XFixes extension"));
    // A window needs a colormap made for its own visual, and the root window's usually belongs to
    // another.
    state->colormap = XCreateColormap(d, DefaultRootWindow(d), state->visual.visual, AllocNone);
    return std::unique_ptr<X11Glow>(new X11Glow(std::move(state)));
}

X11Glow::X11Glow(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defaulted here, where State is complete, because the unique_ptr has to delete it.
X11Glow::~X11Glow() = default;

void X11Glow::open() {
    // Without this a second open would add another set of windows above the first.
    close();
    Display* d = state_->display;
    for (const ScreenArea& monitor : platform::screen::x11::monitors(d)) {
        for (const Strip& strip : strips(monitor.right - monitor.left, monitor.bottom - monitor.top))
            open_strip(strip, monitor.left + strip.x, monitor.top + strip.y);
    }
    XSync(d, False);
}

bool X11Glow::suppressed() {
    // The active window's state, as the window manager keeps it: a full-screen
    // program (a game, a film, a presentation) is not to be lit over. Without
    // a window manager to ask, the glow shows.
    Display* d = state_->display;
    const Atom active = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    const Atom wm_state = XInternAtom(d, "_NET_WM_STATE", False);
    const Atom fullscreen = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
    const auto window = property_values(d, DefaultRootWindow(d), active, XA_WINDOW, 1);
    // The property may be missing, or hold 0 when no window is active.
    if (window.empty() || window[0] == 0) return false;
    for (unsigned long atom : property_values(d, static_cast<Window>(window[0]), wm_state, XA_ATOM, 64)) {
        if (atom == fullscreen) return true;
    }
    return false;
}

void X11Glow::open_strip(const Strip& strip, int x, int y) {
    Display* d = state_->display;
    {
        XSetWindowAttributes attributes{};
        // Keeps the window manager from framing, placing or focusing the window.
        attributes.override_redirect = True;
        // With a visual other than the parent's, the colormap and border pixel must be given, or
        // creating the window fails with BadMatch. Background 0 has no alpha, so nothing shows
        // before the first present.
        attributes.colormap = state_->colormap;
        attributes.border_pixel = 0;
        attributes.background_pixel = 0;
        const Window window = XCreateWindow(
            d, DefaultRootWindow(d), x, y, static_cast<unsigned>(strip.width),
            static_cast<unsigned>(strip.height), 0, 32, InputOutput, state_->visual.visual,
            CWOverrideRedirect | CWColormap | CWBorderPixel | CWBackPixel, &attributes);
        if (!window) return;
        // An empty input region: clicks reach the windows below.
        const XserverRegion empty = XFixesCreateRegion(d, nullptr, 0);
        XFixesSetWindowShapeRegion(d, window, ShapeInput, 0, 0, empty);
        XFixesDestroyRegion(d, empty);
        GC gc = XCreateGC(d, window, 0, nullptr);
        XMapRaised(d, window);
        // The buffer starts zeroed and is reused for each frame. The cast comes first so that the
        // product is computed as size_t, not as int.
        state_->windows.push_back(
            {window, gc, strip, std::vector<std::uint8_t>(static_cast<std::size_t>(strip.width) * strip.height * 4)});
    }
}

void X11Glow::present(Colour colour, float time, float intensity) {
    Display* d = state_->display;
    for (auto& w : state_->windows) {
        paint(w.strip, w.pixels, false, colour, time, intensity);
        // The bytes are blue, green, red, alpha: a little-endian ARGB32 pixel.
        XImage* image = XCreateImage(d, state_->visual.visual, 32, ZPixmap, 0, reinterpret_cast<char*>(w.pixels.data()),
                                     static_cast<unsigned>(w.strip.width), static_cast<unsigned>(w.strip.height), 32, 0);
        if (!image) continue;
        // Names the order in which paint wrote the bytes; Xlib swaps them if the server's order
        // differs.
        image->byte_order = LSBFirst;
        XPutImage(d, w.window, w.gc, image, 0, 0, 0, 0, static_cast<unsigned>(w.strip.width),
                  static_cast<unsigned>(w.strip.height));
        // XDestroyImage would otherwise free memory that belongs to the vector.
        image->data = nullptr;  // the pixels stay ours
        XDestroyImage(image);
    }
    // Xlib buffers requests, and this class reads no events that would push them out; without the
    // flush a frame could be held back.
    XFlush(d);
}

// With no windows open only the XSync remains, so open can call this first. The list has to be
// cleared, or the destructor would destroy the same windows a second time.
void X11Glow::close() {
    Display* d = state_->display;
    for (auto& w : state_->windows) {
        XFreeGC(d, w.gc);
        XDestroyWindow(d, w.window);
    }
    state_->windows.clear();
    XSync(d, False);
}

}  // namespace veltrana::clipboard_app::system::neon
