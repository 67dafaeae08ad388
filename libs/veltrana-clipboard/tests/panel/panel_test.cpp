/*
 * Checks where a panel docked to one edge of a screen area lies and where its slide-in starts.
 * Each row of one table goes through both functions, and the row's name is printed when a result
 * differs.
 */
#include "veltrana-clipboard/panel.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using veltrana::clipboard::PanelEdge;
using namespace veltrana::clipboard::panel;

struct Case {
    const char* name;
    PanelEdge edge;
    Area area;
    float scale;
    Rect rect;
    Point start;
};

TEST(PanelPlacement, WorkedCases) {
    const Area screen{0, 0, 1920, 1040};
    // Areas hold left, top, right and bottom, rectangles hold x, y, width and height. At scale 1.5
    // a bottom panel is 360 * 1.5 = 540 deep, so its y is 1040 - 540 = 500, and it slides in from
    // 1040. Depth stays between 1 and the size of the area, even for NaN or 1e30.
    const Case cases[] = {
        {"bottom at 1.5", PanelEdge::Bottom, screen, 1.5f, {0, 500, 1920, 540}, {0, 1040}},
        {"right at 2", PanelEdge::Right, screen, 2.0f, {1080, 0, 840, 1040}, {1920, 0}},
        {"top at 1", PanelEdge::Top, screen, 1.0f, {0, 0, 1920, 360}, {0, -360}},
        {"left at 1", PanelEdge::Left, screen, 1.0f, {0, 0, 420, 1040}, {-420, 0}},
        {"top deeper than the area", PanelEdge::Top, {10, 20, 810, 320}, 4.0f, {10, 20, 800, 300}, {10, -280}},
        {"top at scale 0", PanelEdge::Top, screen, 0.0f, {0, 0, 1920, 1}, {0, -1}},
        {"bottom at scale 0", PanelEdge::Bottom, screen, 0.0f, {0, 1040, 1920, 1}, {0, 1040}},
        {"left at scale 0", PanelEdge::Left, screen, 0.0f, {0, 0, 1, 1040}, {-1, 0}},
        {"right at scale 0", PanelEdge::Right, screen, 0.0f, {1920, 0, 1, 1040}, {1920, 0}},
        {"NaN like 0", PanelEdge::Bottom, screen, std::nanf(""), {0, 1040, 1920, 1}, {0, 1040}},
        {"huge scale", PanelEdge::Right, screen, 1e30f, {0, 0, 1920, 1040}, {1920, 0}},
        {"offset monitor", PanelEdge::Bottom, {1920, 0, 3840, 1080}, 1.25f, {1920, 630, 1920, 450}, {1920, 1080}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(panel_rect(c.edge, c.area, c.scale), c.rect) << c.name;
        EXPECT_EQ(slide_in_start(c.edge, c.area, c.scale), c.start) << c.name;
    }
}

}  // namespace
