#pragma once
// The X screen's monitors and the desktop's work area, read on the caller's
// connection (Linux only). Neither keeps anything: a caller that follows
// changes reads again on RandR's screen change or on a change of the root
// window's _NET_WORKAREA.

#include <optional>
#include <vector>

#include "veltrana-platform/screen/work_area.hpp"

struct _XDisplay;

namespace veltrana::platform::screen::x11 {

// RandR's monitors that have a size, else the whole screen as one; never
// empty.
std::vector<ScreenRect> monitors(_XDisplay* display);

// The desktop's work area: the first entry of the root window's
// _NET_WORKAREA; none when the window manager sets none or an empty one.
std::optional<ScreenRect> desktop_work_area(_XDisplay* display);

}  // namespace veltrana::platform::screen::x11
