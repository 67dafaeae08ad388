/*
 * Asks the X server for the monitors, the resource text and the window manager's work area, all
 * through the root window or default screen of the display passed in. Missing data gives a
 * fallback screen, an empty text or nullopt, and whatever Xlib allocates is freed here before
 * returning.
 */
#include "veltrana-platform/screen/x11_screen.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>

// Xlib's macros last, after every header of ours.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace veltrana::platform::screen::x11 {

std::vector<Monitor> monitors_with_size(Display* d) {
    std::vector<Monitor> found;
    int event = 0, error = 0;
    if (XRRQueryExtension(d, &event, &error)) {
        int count = 0;
        // True asks for active monitors only.
        XRRMonitorInfo* list = XRRGetMonitors(d, DefaultRootWindow(d), True, &count);
        for (int i = 0; list && i < count; ++i) {
            if (list[i].width > 0 && list[i].height > 0)
                found.push_back({{list[i].x, list[i].y, list[i].x + list[i].width, list[i].y + list[i].height},
                                 std::max(0, list[i].mwidth)});
        }
        if (list) XRRFreeMonitors(list);
    }
    // Reached without RandR or when it lists no monitor with a size: the whole default screen then
    // counts as one monitor, so the list is never empty.
    if (found.empty()) {
        const int screen = DefaultScreen(d);
        found.push_back({{0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen)}, DisplayWidthMM(d, screen)});
    }
    return found;
}

std::vector<ScreenRect> monitors(Display* d) {
    std::vector<ScreenRect> areas;
    for (const Monitor& monitor : monitors_with_size(d)) areas.push_back(monitor.area);
    return areas;
}

std::string resources(Display* d) {
    std::string text;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is in 32-bit units, so 16384 reads at most 65536 bytes.
    if (XGetWindowProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, 0, 16384, False, XA_STRING, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        if (format == 8) text.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return text;
}

std::optional<ScreenRect> desktop_work_area(Display* d) {
    // True means the atom is not created: None says that no client has ever named it.
    const Atom workarea = XInternAtom(d, "_NET_WORKAREA", True);
    if (workarea == None) return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<ScreenRect> area;
    // Four values are one x, y, width, height group, the first desktop's.
    if (XGetWindowProperty(d, DefaultRootWindow(d), workarea, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        // Xlib hands out format 32 items as longs, even where a long has 64 bits, hence the cast
        // below.
        if (type == XA_CARDINAL && format == 32 && count >= 4) {
            // The window manager's numbers, kept within what a rectangle holds.
            const auto* values = reinterpret_cast<const long*>(data);
            // Half the range keeps x + w from overflowing: at most 1073741823 + 1073741823 =
            // 2147483646.
            const auto clamp = [](long v) {
                return static_cast<std::int32_t>(std::clamp<long>(v, INT32_MIN / 2, INT32_MAX / 2));
            };
            const std::int32_t x = clamp(values[0]), y = clamp(values[1]);
            const std::int32_t w = clamp(values[2]), h = clamp(values[3]);
            if (w > 0 && h > 0) area = ScreenRect{x, y, x + w, y + h};
        }
        XFree(data);
    }
    return area;
}

}  // namespace veltrana::platform::screen::x11
