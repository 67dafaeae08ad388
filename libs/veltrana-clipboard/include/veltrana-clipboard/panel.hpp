#pragma once
// Where the history panel docks: its rectangle against one edge of the work
// area, and the point just outside that edge from which it slides in.
// Physical pixels throughout; the scale is the monitor's DPI over 96.

#include <cstdint>

#include "veltrana-clipboard/settings.hpp"
#include "veltrana-platform/pipe/client_message.hpp"

namespace veltrana::clipboard::panel {

// The work area: left, top, right, bottom, as the engine's pipe sends screen
// rectangles.
using Area = platform::pipe::protocol::ScreenRect;

struct Rect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// 360 × scale deep at the top and bottom, 420 × scale at the sides, never
// deeper than the area; a width or height below 2 becomes 1.
Rect panel_rect(PanelEdge edge, const Area& area, float scale);
Point slide_in_start(PanelEdge edge, const Area& area, float scale);

}  // namespace veltrana::clipboard::panel
