#include "veltrana-platform/screen/work_area.hpp"

#include <algorithm>
#include <climits>

namespace veltrana::platform::screen {

ScreenRect work_area_at(const std::vector<ScreenRect>& monitors, const std::optional<ScreenRect>& desktop,
                        std::int32_t x, std::int32_t y, const ScreenRect& fallback) {
    const ScreenRect* best = nullptr;
    std::int64_t best_distance = INT64_MAX;
    for (const ScreenRect& monitor : monitors) {
        if (monitor.right <= monitor.left || monitor.bottom <= monitor.top) continue;
        const auto gap = [](std::int64_t at, std::int64_t low, std::int64_t high) -> std::int64_t {
            return at < low ? low - at : at >= high ? at - high + 1 : 0;
        };
        const std::int64_t dx = gap(x, monitor.left, monitor.right);
        const std::int64_t dy = gap(y, monitor.top, monitor.bottom);
        const std::int64_t distance = dx * dx + dy * dy;
        if (distance < best_distance) {
            best_distance = distance;
            best = &monitor;
        }
    }
    if (!best) return desktop ? *desktop : fallback;
    ScreenRect area = *best;
    if (desktop) {
        const ScreenRect cut{std::max(area.left, desktop->left), std::max(area.top, desktop->top),
                             std::min(area.right, desktop->right), std::min(area.bottom, desktop->bottom)};
        if (cut.left < cut.right && cut.top < cut.bottom) area = cut;
    }
    return area;
}

}  // namespace veltrana::platform::screen
