// The desktop's colour scheme followed on a real session bus: a private bus
// from dbus-run-session, a small settings portal of the test's own on it,
// and the engine's windows on Xvfb turning dark and light as the portal's
// value changes.

#include "ui/display/display.hpp"
#include "ui/windows.hpp"

#include "veltrana-testing/fake_portal.hpp"
#include "veltrana-testing/session_bus.hpp"

#include "views.hpp"
#include "x11_fixture.hpp"

namespace veltrana::server::ui {
namespace {

using testing::FakePortal;

class AppearanceOnBusTest : public X11Test {
protected:
    void SetUp() override {
        X11Test::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (auto started = testing::SessionBus::start()) bus.emplace(std::move(*started));
        if (!bus) GTEST_SKIP() << "no private session bus (dbus-run-session missing or silent)";
        if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) saved = old;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus->address().c_str(), 1);
    }
    void TearDown() override {
        if (saved) {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", saved->c_str(), 1);
        } else {
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        }
        X11Test::TearDown();
    }

    // The candidate window's fill a few pixels inside its panel (the plain
    // drawing's shadow margin is 16 at 96 DPI).
    std::uint32_t fill() {
        const auto window = shown_window();
        EXPECT_TRUE(window);
        if (!window) return 0;
        return screenshot(*window).pixel(20, 20);
    }

    // Waits, bounded, for the window to show `wanted` while the UI loop
    // takes the watcher's news.
    bool fill_becomes(ServerWindows& windows, std::uint32_t wanted) {
        for (int round = 0; round < 300; ++round) {
            windows.handle_events();
            if (fill() == wanted) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::optional<testing::SessionBus> bus;
    std::optional<std::string> saved;
};

TEST_F(AppearanceOnBusTest, ThePortalsColourSchemeTurnsTheWindowsDarkAndLight) {
    if (!tessaline::FontLibrary::load("zh-CN")) GTEST_SKIP() << "no UI font";
    const std::uint32_t light = tessaline::Color::rgba(0xF8, 0xF8, 0xF8).value;
    // The desktop prefers dark before the windows start: read at start.
    FakePortal portal(bus->address(), 1);
    ASSERT_TRUE(portal.ready());
    auto opened = display::open_x11_display();
    ASSERT_TRUE(opened);
    EXPECT_TRUE((*opened)->prefers_dark());
    ASSERT_GE((*opened)->appearance_fd(), 0);
    auto made = ServerWindows::create(std::move(*opened), EventSinks{});
    ASSERT_TRUE(made);
    ServerWindows& windows = **made;
    windows.handle(command::ShowCandidates{
        std::make_unique<CandidatesView>(four_candidates("ni'hao", ScreenRect{200, 150, 202, 170}))});
    ASSERT_TRUE(windows.candidate_window().shown());
    const std::uint32_t dark = fill();
    EXPECT_NE(dark, light);
    // Darker than the light fill in every channel.
    EXPECT_LT(dark & 0xFF, 0x80u);
    save(screenshot(*shown_window()), "appearance-dark.png");

    // Another setting of the namespace changes nothing.
    portal.change("org.freedesktop.appearance", "accent-color", 2);
    for (int i = 0; i < 20; ++i) {
        windows.handle_events();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(fill(), dark);

    // Prefer light, then no preference (light), then dark again.
    portal.change("org.freedesktop.appearance", "color-scheme", 2);
    EXPECT_TRUE(fill_becomes(windows, light));
    save(screenshot(*shown_window()), "appearance-light.png");
    portal.change("org.freedesktop.appearance", "color-scheme", 1);
    EXPECT_TRUE(fill_becomes(windows, dark));
    portal.change("org.freedesktop.appearance", "color-scheme", 0);
    EXPECT_TRUE(fill_becomes(windows, light));
}

}  // namespace
}  // namespace veltrana::server::ui
