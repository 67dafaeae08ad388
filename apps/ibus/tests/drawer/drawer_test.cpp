// Who draws the candidates under IBus: the setting where it can be
// honoured, else the engine's window on X11 and IBus's panel on Wayland.

#include "ibus_host.hpp"

#include <gtest/gtest.h>

#include "veltrana-testing/scratch.hpp"

namespace veltrana::ibus_host {
namespace {

// Each row is one session, with null for an unset variable. Empty strings must count as unset too:
// an empty setting on X11 still gives Engine, and an empty X display gives Panel. An unknown word
// leaves the choice to the session, and "engine" without an X display ends as Panel.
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
        // Null fields are printed as "-", since a null char pointer must not be streamed.
        EXPECT_EQ(choose_candidate_drawer(c.setting, c.session_type, c.wayland_display, c.x_display), c.drawer)
            << (c.setting ? c.setting : "-") << " " << (c.session_type ? c.session_type : "-") << " "
            << (c.wayland_display ? c.wayland_display : "-") << " " << (c.x_display ? c.x_display : "-");
    }
}

TEST(CandidateDrawer, TheConfigurationKeyWithTheVariableAsOverride) {
    testing::ScratchDir dir;
    const std::filesystem::path file = dir / "config.toml";
    struct Case {
        const char* file_text;  // null: no file
        const char* variable;
        std::string setting;
    };
    // An empty expected setting means that neither source made a choice, as with "auto", a missing
    // key or no file. In the second row the variable is set but empty, so the file's "engine"
    // stands.
    const Case cases[] = {
        {"[general]\nibus_candidates = \"panel\"\n", nullptr, "panel"},
        {"[general]\nibus_candidates = \"engine\"\n", "", "engine"},
        {"[general]\nibus_candidates = \"auto\"\n", nullptr, ""},
        {"[general]\npage_size = 5\n", nullptr, ""},
        // The variable wins over the file.
        {"[general]\nibus_candidates = \"panel\"\n", "engine", "engine"},
        // A file that does not read is the defaults.
        {"[general]\nibus_candidates = \"Panel\"\n", nullptr, ""},
        {nullptr, nullptr, ""},
        {nullptr, "panel", "panel"},
    };
    for (const Case& c : cases) {
        // Clears the previous row's file, so that a row with null text really runs without one.
        // Removing a file that is not there is no error.
        std::filesystem::remove(file);
        if (c.file_text) testing::write_text(file, c.file_text);
        EXPECT_EQ(candidate_setting(c.variable, file), c.setting) << (c.file_text ? c.file_text : "-");
    }
    // Having no path at all gives the same result as a missing file.
    EXPECT_EQ(candidate_setting(nullptr, std::nullopt), "");
    // On X11 the configured panel keeps IBus's own candidate list.
    testing::write_text(file, "[general]\nibus_candidates = \"panel\"\n");
    // Joins the two functions as a session would. X11 with display :0 gives Engine when nothing is
    // set, so Panel here can only come from the file.
    EXPECT_EQ(choose_candidate_drawer(candidate_setting(nullptr, file).c_str(), "x11", nullptr, ":0"),
              CandidateDrawer::Panel);
}

}  // namespace
}  // namespace veltrana::ibus_host
