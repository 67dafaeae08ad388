#pragma once
// Where the panel opens: the work area of the monitor the pointer is on.

#include <cstddef>
#include <optional>
#include <string_view>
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

// The monitor holding the pointer, else the one nearest to it; none when
// no monitor has an area.
std::optional<std::size_t> pointer_monitor(const std::vector<ScreenArea>& monitors, std::int32_t pointer_x,
                                           std::int32_t pointer_y);

// The panel's scale on a monitor `pixels` wide and `millimetres` wide: the
// desktop's Xft.dpi resource when it sets one (it holds for every
// monitor), else the monitor's own physical size, else 1.
float monitor_scale(std::string_view resources, std::int32_t pixels, std::int32_t millimetres);

}  // namespace veltrana::clipboard_app::system
