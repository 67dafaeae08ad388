#include "clipboard_app/system/work_area.hpp"

#include <algorithm>
#include <cstdint>

#include "tessaline/host/screen_scale.hpp"

namespace veltrana::clipboard_app::system {

std::optional<std::size_t> pointer_monitor(const std::vector<ScreenArea>& monitors, std::int32_t pointer_x,
                                           std::int32_t pointer_y) {
    std::optional<std::size_t> best;
    std::int64_t best_distance = INT64_MAX;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const ScreenArea& monitor = monitors[i];
        if (monitor.right <= monitor.left || monitor.bottom <= monitor.top) continue;
        const auto gap = [](std::int64_t at, std::int64_t low, std::int64_t high) -> std::int64_t {
            return at < low ? low - at : at >= high ? at - high + 1 : 0;
        };
        const std::int64_t dx = gap(pointer_x, monitor.left, monitor.right);
        const std::int64_t dy = gap(pointer_y, monitor.top, monitor.bottom);
        const std::int64_t distance = dx * dx + dy * dy;
        if (distance < best_distance) {
            best_distance = distance;
            best = i;
        }
    }
    return best;
}

float monitor_scale(std::string_view resources, std::int32_t pixels, std::int32_t millimetres) {
    return tessaline::host::scale_of_dpi(tessaline::host::dpi_from(resources, pixels, millimetres));
}

ScreenArea pointer_work_area(const std::vector<ScreenArea>& monitors, const std::optional<ScreenArea>& desktop,
                             std::int32_t pointer_x, std::int32_t pointer_y, const ScreenArea& fallback) {
    const std::optional<std::size_t> index = pointer_monitor(monitors, pointer_x, pointer_y);
    const ScreenArea* best = index ? &monitors[*index] : nullptr;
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
