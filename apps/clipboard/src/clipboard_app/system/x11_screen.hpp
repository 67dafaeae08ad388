#pragma once
// Where the panel opens: the work area of the monitor the pointer is on,
// read on the caller's connection.

#include "veltrana-platform/screen/x11_screen.hpp"

namespace veltrana::clipboard_app::system {

// Screen rectangles as left, top, right, bottom in physical pixels.
using ScreenArea = platform::screen::ScreenRect;

// The work area of the monitor under the pointer.
ScreenArea x11_pointer_work_area(_XDisplay* display);

}  // namespace veltrana::clipboard_app::system
