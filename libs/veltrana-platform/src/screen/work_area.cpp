/*
 * Finds the monitor for a point and the part of it left for windows. work_area_at takes the index
 * from monitor_at, then cuts that monitor down to the desktop's work area, using the desktop
 * rectangle or the fallback when no monitor is usable.
 */
#include "veltrana-platform/screen/work_area.hpp"

#include <algorithm>
#include <climits>

namespace veltrana::platform::screen {

std::optional<std::size_t> monitor_at(const std::vector<ScreenRect>& monitors, std::int32_t x, std::int32_t y) {
    std::optional<std::size_t> best;
    std::int64_t best_distance = INT64_MAX;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const ScreenRect& monitor = monitors[i];
        if (monitor.right <= monitor.left || monitor.bottom <= monitor.top) continue;
        // Right and bottom edges are exclusive, hence the added 1: for a monitor from 0 to 1920, x
        // = 1919 gives 0 and x = 1920 gives 1.
        const auto gap = [](std::int64_t at, std::int64_t low, std::int64_t high) -> std::int64_t {
            return at < low ? low - at : at >= high ? at - high + 1 : 0;
        };
        const std::int64_t dx = gap(x, monitor.left, monitor.right);
        const std::int64_t dy = gap(y, monitor.top, monitor.bottom);
        const std::int64_t distance = dx * dx + dy * dy;
        // Strictly less, so on a tie the monitor listed first wins.
        if (distance < best_distance) {
            best_distance = distance;
            best = i;
        }
    }
    return best;
}

ScreenRect work_area_at(const std::vector<ScreenRect>& monitors, const std::optional<ScreenRect>& desktop,
                        std::int32_t x, std::int32_t y, const ScreenRect& fallback) {
    const std::optional<std::size_t> index = monitor_at(monitors, x, y);
    if (!index) return desktop ? *desktop : fallback;
    ScreenRect area = monitors[*index];
    if (desktop) {
        const ScreenRect cut{std::max(area.left, desktop->left), std::max(area.top, desktop->top),
                             std::min(area.right, desktop->right), std::min(area.bottom, desktop->bottom)};
        // Without overlap the whole monitor stays the answer rather than an empty rectangle.
        if (cut.left < cut.right && cut.top < cut.bottom) area = cut;
    }
    return area;
}

}  // namespace veltrana::platform::screen
