#pragma once
// Which part of the screen a window near a point may use: the monitor that
// holds the point, cut to the desktop's work area. Rectangles are left, top,
// right, bottom in physical pixels, as the pipe sends them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "veltrana-platform/pipe/client_message.hpp"

namespace veltrana::platform::screen {

using ScreenRect = pipe::protocol::ScreenRect;

// The index of the monitor holding (x, y), else of the one nearest to it;
// empty monitors are passed over; none when no monitor has an area.
std::optional<std::size_t> monitor_at(const std::vector<ScreenRect>& monitors, std::int32_t x, std::int32_t y);

// The monitor holding (x, y), else the one nearest to it, cut to the
// desktop's work area when that leaves some of it (the desktop's area spans
// every monitor, each keeps its own part, the panels and docks outside).
// Empty monitors are passed over. With no monitor: the desktop's work area,
// else `fallback`.
ScreenRect work_area_at(const std::vector<ScreenRect>& monitors, const std::optional<ScreenRect>& desktop,
                        std::int32_t x, std::int32_t y, const ScreenRect& fallback);

}  // namespace veltrana::platform::screen
