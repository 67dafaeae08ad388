#pragma once
// The X screen's monitors and work area, read on the caller's connection.

#include <optional>
#include <vector>

#include "clipboard_app/system/work_area.hpp"

struct _XDisplay;

namespace veltrana::clipboard_app::system {

// RandR's monitors, else the whole screen as one.
std::vector<ScreenArea> x11_monitors(_XDisplay* display);

// The desktop's work area (_NET_WORKAREA of the current desktop's first
// entry); none when the window manager sets none.
std::optional<ScreenArea> x11_desktop_work_area(_XDisplay* display);

// Where the panel opens: the work area of the monitor under the pointer,
// and that monitor's scale (the Xft.dpi resource, else its physical size).
struct PanelPlace {
    ScreenArea area;
    float scale = 1;
};
PanelPlace x11_pointer_place(_XDisplay* display);

}  // namespace veltrana::clipboard_app::system
