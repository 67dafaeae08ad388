#include "clipboard_app/system/x11_input.hpp"

#include "clipboard_app/system/x11_clipboard.hpp"


#include "veltrana-base/text/case.hpp"

// Xlib's macros (None, Bool, Status) last, after every header of ours.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace veltrana::clipboard_app::system {

struct X11Input::Connection {
    Display* display = nullptr;
    ~Connection() {
        if (display) XCloseDisplay(display);
    }
};

base::Result<std::unique_ptr<X11Input>, std::string> X11Input::open(const char* display_name) {
    install_x_error_handler();
    auto connection = std::make_unique<Connection>();
    connection->display = XOpenDisplay(display_name);
    if (!connection->display) return base::err(std::string("cannot open the X display"));
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(connection->display, &event, &error, &major, &minor))
        return base::err(std::string("the X server has no XTest extension"));
    return std::unique_ptr<X11Input>(new X11Input(std::move(connection)));
}

X11Input::X11Input(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}
X11Input::~X11Input() = default;

bool X11Input::character_key_down(std::uint32_t character) {
    if (character == 0 || character > 0xFF) return false;
    Display* d = connection_->display;
    const KeyCode code = XKeysymToKeycode(d, static_cast<KeySym>(character));
    if (code == 0) return false;
    char keys[32] = {};
    XQueryKeymap(d, keys);
    return (keys[code / 8] >> (code % 8)) & 1;
}

bool X11Input::focus(WindowId id) {
    Display* d = connection_->display;
    const Window window = static_cast<Window>(id);
    XWindowAttributes attributes;
    // A window that is gone or not shown cannot take the focus.
    if (!XGetWindowAttributes(d, window, &attributes) || attributes.map_state != IsViewable) return false;
    // Asking the window manager first keeps its idea of the active window
    // right; without one the input focus alone does it.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // from a pager or tool, as the panel is
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSetInputFocus(d, window, RevertToParent, CurrentTime);
    XSync(d, False);
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(d, &focused, &revert);
    return focused == window;
}

bool is_terminal_class(std::string_view res_class) {
    const std::string name = base::text::to_ascii_lower(res_class);
    for (std::string_view known : {"xterm", "urxvt", "rxvt", "terminal", "konsole", "kitty", "alacritty", "terminator",
                                   "tilix", "st-256color", "wezterm", "foot"}) {
        if (name.find(known) != std::string::npos) return true;
    }
    return false;
}

bool X11Input::is_terminal(WindowId id) {
    XClassHint hint{};
    if (!XGetClassHint(connection_->display, static_cast<Window>(id), &hint)) return false;
    const bool terminal = (hint.res_class && is_terminal_class(hint.res_class)) ||
                          (hint.res_name && is_terminal_class(hint.res_name));
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return terminal;
}

int X11Input::send_paste(bool with_shift) {
    Display* d = connection_->display;
    const KeyCode control = XKeysymToKeycode(d, XK_Control_L);
    const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
    const KeyCode v = XKeysymToKeycode(d, XK_v);
    int sent = 0;
    const auto key = [&](KeyCode code, bool down) {
        if (code != 0 && XTestFakeKeyEvent(d, code, down ? True : False, CurrentTime)) ++sent;
    };
    key(control, true);
    if (with_shift) key(shift, true);
    key(v, true);
    key(v, false);
    if (with_shift) key(shift, false);
    key(control, false);
    XSync(d, False);
    return sent;
}

WindowId X11Input::active_window() {
    Display* d = connection_->display;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    WindowId active = 0;
    if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_ACTIVE_WINDOW", False), 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data) {
        if (type == XA_WINDOW && format == 32 && count == 1) active = *reinterpret_cast<unsigned long*>(data);
        XFree(data);
    }
    if (active != 0) return active;
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(d, &focused, &revert);
    return focused == PointerRoot || focused == None ? 0 : focused;
}

}  // namespace veltrana::clipboard_app::system
