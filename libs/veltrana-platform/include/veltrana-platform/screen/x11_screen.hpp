#pragma once
// The X screen's monitors and the desktop's work area, read on the caller's
// connection (Linux only). Neither keeps anything: a caller that follows
// changes reads again on RandR's screen change or on a change of the root
// window's _NET_WORKAREA.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "veltrana-platform/screen/work_area.hpp"

struct _XDisplay;

namespace veltrana::platform::screen::x11 {

// RandR's monitors that have a size, else the whole screen as one; never
// empty.
std::vector<ScreenRect> monitors(_XDisplay* display);

// The same monitors with their physical widths in millimetres (0 where
// unknown), in the same order, for a scale from their size.
struct Monitor {
    ScreenRect area;
    std::int32_t millimetres = 0;
};
std::vector<Monitor> monitors_with_size(_XDisplay* display);

// The desktop's resource database (where Xft.dpi sits near the start), up
// to 64 KiB of it; empty when none is set.
std::string resources(_XDisplay* display);

// The desktop's work area: the first entry of the root window's
// _NET_WORKAREA; none when the window manager sets none or an empty one.
std::optional<ScreenRect> desktop_work_area(_XDisplay* display);

}  // namespace veltrana::platform::screen::x11
