#pragma once
// Where the panel opens: the work area of the monitor the pointer is on.

#include <optional>
#include <vector>

#include "veltrana-clipboard/panel.hpp"

namespace veltrana::clipboard_app::system {

// Screen rectangles as left, top, right, bottom in physical pixels.
using ScreenArea = clipboard::panel::Area;

// The monitor holding the pointer, else the one nearest to it, cut to the
// desktop's work area when that leaves some of it (the desktop's area spans
// every monitor, each keeps its own part, the panels and docks outside).
// With no monitor: the desktop's work area, else `fallback`.
ScreenArea pointer_work_area(const std::vector<ScreenArea>& monitors, const std::optional<ScreenArea>& desktop,
                             std::int32_t pointer_x, std::int32_t pointer_y, const ScreenArea& fallback);

}  // namespace veltrana::clipboard_app::system
