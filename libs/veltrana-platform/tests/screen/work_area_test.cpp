#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "veltrana-platform/screen/work_area.hpp"

namespace veltrana::platform::screen {
namespace {

TEST(WorkArea, TheMonitorUnderThePointCutToTheDesktopsArea) {
    // Two 1920 x 1080 monitors side by side, a 27 px top bar across both.
    const std::vector<ScreenRect> two{{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}};
    const std::optional<ScreenRect> bar = ScreenRect{0, 27, 3840, 1080};
    const ScreenRect screen{0, 0, 3840, 1080};
    struct Case {
        std::vector<ScreenRect> monitors;
        std::optional<ScreenRect> desktop;
        std::int32_t x, y;
        ScreenRect area;
    };
    const Case cases[] = {
        {two, bar, 100, 500, {0, 27, 1920, 1080}},
        {two, bar, 2500, 500, {1920, 27, 3840, 1080}},
        // The last column of the left monitor, the first of the right one.
        {two, bar, 1919, 0, {0, 27, 1920, 1080}},
        {two, bar, 1920, 0, {1920, 27, 3840, 1080}},
        // Off every monitor: the nearest.
        {two, bar, 5000, -40, {1920, 27, 3840, 1080}},
        {two, std::nullopt, 2500, 500, {1920, 0, 3840, 1080}},
        // A work area that misses the monitor leaves the monitor whole.
        {two, ScreenRect{0, 0, 1920, 1080}, 2500, 500, {1920, 0, 3840, 1080}},
        // A monitor above another; an empty entry is passed over.
        {{{0, 0, 0, 0}, {0, 0, 1280, 720}, {0, 720, 1280, 1744}}, std::nullopt, 10, 1000, {0, 720, 1280, 1744}},
        // No monitors: the desktop's area, else the fallback.
        {{}, bar, 10, 10, *bar},
        {{}, std::nullopt, 10, 10, screen},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(work_area_at(c.monitors, c.desktop, c.x, c.y, screen), c.area) << c.x << "," << c.y;
    }
}

}  // namespace
}  // namespace veltrana::platform::screen
