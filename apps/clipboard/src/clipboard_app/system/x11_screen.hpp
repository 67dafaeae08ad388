#pragma once
// Where the panel opens: the work area of the monitor the pointer is on,
// read on the caller's connection.

#include "veltrana-platform/screen/x11_screen.hpp"

namespace veltrana::clipboard_app::system {

// Screen rectangles as left, top, right, bottom in physical pixels.
using ScreenArea = platform::screen::ScreenRect;

// Where the panel opens: the work area of the monitor under the pointer,
// and that monitor's scale (the Xft.dpi resource, else its physical size).
struct PanelPlace {
    ScreenArea area;
    float scale = 1;
};
PanelPlace x11_pointer_place(_XDisplay* display);

}  // namespace veltrana::clipboard_app::system
