#include "clipboard_app/system/work_area.hpp"

#include <algorithm>
#include <cstdint>

namespace veltrana::clipboard_app::system {

ScreenArea pointer_work_area(const std::vector<ScreenArea>& monitors, const std::optional<ScreenArea>& desktop,
                             std::int32_t pointer_x, std::int32_t pointer_y, const ScreenArea& fallback) {
    const ScreenArea* best = nullptr;
    std::int64_t best_distance = INT64_MAX;
    for (const ScreenArea& monitor : monitors) {
        if (monitor.right <= monitor.left || monitor.bottom <= monitor.top) continue;
        const auto gap = [](std::int64_t at, std::int64_t low, std::int64_t high) -> std::int64_t {
            return at < low ? low - at : at >= high ? at - high + 1 : 0;
        };
        const std::int64_t dx = gap(pointer_x, monitor.left, monitor.right);
        const std::int64_t dy = gap(pointer_y, monitor.top, monitor.bottom);
        const std::int64_t distance = dx * dx + dy * dy;
        if (distance < best_distance) {
            best_distance = distance;
            best = &monitor;
        }
    }
    if (!best) return desktop ? *desktop : fallback;
    ScreenArea area = *best;
    if (desktop) {
        const ScreenArea cut{std::max(area.left, desktop->left), std::max(area.top, desktop->top),
                             std::min(area.right, desktop->right), std::min(area.bottom, desktop->bottom)};
        if (cut.left < cut.right && cut.top < cut.bottom) area = cut;
    }
    return area;
}

}  // namespace veltrana::clipboard_app::system
