// Who draws the candidates under IBus: the setting where it can be
// honoured, else the engine's window on X11 and IBus's panel on Wayland.

#include "ibus_host.hpp"

#include <gtest/gtest.h>

namespace veltrana::ibus_host {
namespace {

TEST(CandidateDrawer, TheSettingWinsWhereTheEngineCanPlaceItsWindow) {
    struct Case {
        const char* setting;
        const char* session_type;
        const char* wayland_display;
        const char* x_display;
        CandidateDrawer drawer;
    };
    using enum CandidateDrawer;
    const Case cases[] = {
        {nullptr, "x11", nullptr, ":0", Engine},
        {nullptr, nullptr, nullptr, ":0", Engine},
        {"", "x11", nullptr, ":0", Engine},
        {nullptr, "wayland", "wayland-0", ":0", Panel},
        {nullptr, nullptr, "wayland-0", ":0", Panel},
        {nullptr, "wayland", nullptr, nullptr, Panel},
        {nullptr, nullptr, nullptr, nullptr, Panel},
        {nullptr, "x11", nullptr, "", Panel},
        {"panel", "x11", nullptr, ":0", Panel},
        {"engine", "wayland", "wayland-0", ":0", Engine},
        {"engine", "wayland", "wayland-0", nullptr, Panel},
        {"something", "x11", nullptr, ":0", Engine},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(choose_candidate_drawer(c.setting, c.session_type, c.wayland_display, c.x_display), c.drawer)
            << (c.setting ? c.setting : "-") << " " << (c.session_type ? c.session_type : "-") << " "
            << (c.wayland_display ? c.wayland_display : "-") << " " << (c.x_display ? c.x_display : "-");
    }
}

}  // namespace
}  // namespace veltrana::ibus_host
