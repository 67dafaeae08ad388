#include "clipboard_app/system/x11_screen.hpp"

#include "veltrana-platform/screen/work_area.hpp"

// Xlib's macros last, after every header of ours.
#include <X11/Xlib.h>

namespace veltrana::clipboard_app::system {

ScreenArea x11_pointer_work_area(Display* d) {
    Window root = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    // A pointer on another screen leaves the point at the origin.
    if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &x, &y, &wx, &wy, &mask)) x = y = 0;
    const int screen = DefaultScreen(d);
    return platform::screen::work_area_at(platform::screen::x11::monitors(d), platform::screen::x11::desktop_work_area(d),
                                          x, y, {0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen)});
}

}  // namespace veltrana::clipboard_app::system
