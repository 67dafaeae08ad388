#include "clipboard_app/system/x11_screen.hpp"

#include "tessaline/host/screen_scale.hpp"
#include "veltrana-platform/screen/work_area.hpp"

// Xlib's macros last, after every header of ours.
#include <X11/Xlib.h>

namespace veltrana::clipboard_app::system {

PanelPlace x11_pointer_place(Display* d) {
    Window root = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    // A pointer on another screen leaves the point at the origin.
    if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &x, &y, &wx, &wy, &mask)) x = y = 0;
    const auto monitors = platform::screen::x11::monitors_with_size(d);
    std::vector<ScreenArea> areas;
    for (const auto& monitor : monitors) areas.push_back(monitor.area);
    const int screen = DefaultScreen(d);
    PanelPlace place;
    place.area = platform::screen::work_area_at(areas, platform::screen::x11::desktop_work_area(d), x, y,
                                                {0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen)});
    if (const auto index = platform::screen::monitor_at(areas, x, y)) {
        const ScreenArea& m = areas[*index];
        place.scale = tessaline::host::scale_of_dpi(tessaline::host::dpi_from(
            platform::screen::x11::resources(d), m.right - m.left, monitors[*index].millimetres));
    }
    return place;
}

}  // namespace veltrana::clipboard_app::system
