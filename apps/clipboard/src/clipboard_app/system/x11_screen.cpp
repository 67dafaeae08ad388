#include "clipboard_app/system/x11_screen.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

// Xlib's macros last, after every header of ours.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

namespace veltrana::clipboard_app::system {

namespace {

ScreenArea whole_screen(Display* d) {
    const int screen = DefaultScreen(d);
    return {0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen)};
}

// The monitors with their widths in millimetres (0 when unknown).
struct Monitors {
    std::vector<ScreenArea> areas;
    std::vector<std::int32_t> millimetres;
};

Monitors list_monitors(Display* d) {
    Monitors found;
    int event = 0, error = 0;
    if (XRRQueryExtension(d, &event, &error)) {
        int count = 0;
        XRRMonitorInfo* list = XRRGetMonitors(d, DefaultRootWindow(d), True, &count);
        for (int i = 0; list && i < count; ++i) {
            if (list[i].width > 0 && list[i].height > 0) {
                found.areas.push_back({list[i].x, list[i].y, list[i].x + list[i].width, list[i].y + list[i].height});
                found.millimetres.push_back(list[i].mwidth);
            }
        }
        if (list) XRRFreeMonitors(list);
    }
    if (found.areas.empty()) {
        found.areas.push_back(whole_screen(d));
        found.millimetres.push_back(DisplayWidthMM(d, DefaultScreen(d)));
    }
    return found;
}

// The desktop's resource database (where Xft.dpi sits near the start), up
// to 64 KiB of it.
std::string resources(Display* d) {
    std::string text;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, 0, 16384, False, XA_STRING, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        if (format == 8) text.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return text;
}

}  // namespace

std::vector<ScreenArea> x11_monitors(Display* d) { return list_monitors(d).areas; }

std::optional<ScreenArea> x11_desktop_work_area(Display* d) {
    const Atom workarea = XInternAtom(d, "_NET_WORKAREA", True);
    if (workarea == None) return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<ScreenArea> area;
    if (XGetWindowProperty(d, DefaultRootWindow(d), workarea, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        if (type == XA_CARDINAL && format == 32 && count >= 4) {
            // The window manager's numbers, kept within what a rectangle holds.
            const auto* values = reinterpret_cast<const long*>(data);
            const auto clamp = [](long v) {
                return static_cast<std::int32_t>(std::clamp<long>(v, INT32_MIN / 2, INT32_MAX / 2));
            };
            const std::int32_t x = clamp(values[0]), y = clamp(values[1]);
            const std::int32_t w = clamp(values[2]), h = clamp(values[3]);
            if (w > 0 && h > 0) area = ScreenArea{x, y, x + w, y + h};
        }
        XFree(data);
    }
    return area;
}

PanelPlace x11_pointer_place(Display* d) {
    Window root = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    // A pointer on another screen leaves the point at the origin.
    if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &x, &y, &wx, &wy, &mask)) x = y = 0;
    const Monitors monitors = list_monitors(d);
    PanelPlace place;
    place.area = pointer_work_area(monitors.areas, x11_desktop_work_area(d), x, y, whole_screen(d));
    if (const auto index = pointer_monitor(monitors.areas, x, y)) {
        const ScreenArea& m = monitors.areas[*index];
        place.scale = monitor_scale(resources(d), m.right - m.left, monitors.millimetres[*index]);
    }
    return place;
}

}  // namespace veltrana::clipboard_app::system
