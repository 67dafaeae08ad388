// The desktop's appearance from the settings portal: the accent's channels
// checked, and the scheme and accent read and followed on a private
// session bus with a portal of the test's own.

#include "tessaline/host/appearance.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <mutex>
#include <vector>

#include "veltrana-testing/fake_portal.hpp"
#include "veltrana-testing/scratch.hpp"
#include "veltrana-testing/session_bus.hpp"

namespace tessaline::host::appearance {
namespace {

using namespace std::chrono_literals;

// Checks how the desktop's colour scheme and accent are turned into a DesktopAppearance, first as
// plain values and then over D-Bus. The bus tests start a private session bus, point the process
// environment at it and put a fake portal on it, so the desktop's own settings do not come into
// play. One test reads the settings once; the last also starts a Watcher and compares the changes
// it reports, in order.
TEST(Accent, ChannelsOutsideZeroToOneMeanNoAccent) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double r, g, b;
        std::optional<Color> accent;
    };
    // Channels are scaled by 255 and rounded: 0.4706 gives 120.003, so 0x78, and 0.5 gives 127.5,
    // so 128. Values just outside the range are refused, not clamped, and one bad channel discards
    // the whole accent.
    const std::vector<Case> cases = {
        {0.0, 0.4706, 0.8314, Color::rgba(0x00, 0x78, 0xD4)},
        {1.0, 1.0, 1.0, Color::rgba(255, 255, 255)},
        {0.0, 0.0, 0.0, Color::rgba(0, 0, 0)},
        {0.5, 0.5, 0.5, Color::rgba(128, 128, 128)},
        // The portal's own way of saying there is none.
        {-1.0, -1.0, -1.0, std::nullopt},
        {1.0001, 0.2, 0.2, std::nullopt},
        {0.2, 0.2, -0.0001, std::nullopt},
        {nan, 0.2, 0.2, std::nullopt},
        {0.2, std::numeric_limits<double>::infinity(), 0.2, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(accent_from_channels(c.r, c.g, c.b), c.accent) << c.r << " " << c.g << " " << c.b;
}

// A Change has room for both settings, but its key says which one counts. The unused slots hold no
// accent and no_preference here, and copying them over would wipe the other setting.
TEST(Accent, AChangeReplacesOnlyItsOwnSetting) {
    DesktopAppearance a{prefer_dark, Color::rgba(1, 2, 3)};
    EXPECT_TRUE(a.dark());
    a = apply(a, {Change::Key::ColorScheme, prefer_light, std::nullopt});
    EXPECT_FALSE(a.dark());
    EXPECT_EQ(a.accent, Color::rgba(1, 2, 3));
    a = apply(a, {Change::Key::Accent, no_preference, std::nullopt});
    EXPECT_EQ(a.color_scheme, prefer_light);
    EXPECT_EQ(a.accent, std::nullopt);
}

// Gives each test its own bus through DBUS_SESSION_BUS_ADDRESS. The variable belongs to the whole
// process, so tests built on this must not run side by side in one process.
class OnBus : public ::testing::Test {
protected:
    void SetUp() override {
        // The bus is a real child of the test environment, so failing to start one skips the test
        // instead of failing it.
        if (auto started = veltrana::testing::SessionBus::start()) bus.emplace(std::move(*started));
        if (!bus) GTEST_SKIP() << "no private session bus (dbus-run-session missing or silent)";
        // The old address is copied into a string, because the pointer from getenv may not survive
        // the setenv that follows.
        if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) saved = old;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus->address().c_str(), 1);
    }
    void TearDown() override {
        if (saved) ::setenv("DBUS_SESSION_BUS_ADDRESS", saved->c_str(), 1);
        else ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    std::optional<veltrana::testing::SessionBus> bus;
    std::optional<std::string> saved;
};

TEST_F(OnBus, WithoutAPortalNothingIsKnown) {
    // A bus that answers but has no portal on it must give the default appearance, the same as
    // knowing nothing.
    EXPECT_EQ(read_desktop_appearance(), DesktopAppearance{});
}

TEST_F(OnBus, WithoutAnAddressTheBusInTheRuntimeFolderIsAsked) {
    const std::string address = bus->address();
    const std::string prefix = "unix:path=";
    if (!address.starts_with(prefix)) GTEST_SKIP() << "the bus has no socket file: " << address;
    // Cuts the socket path out of the address, up to the first comma. For
    // "unix:path=/run/b,guid=1" the comma is at 16 and the prefix is 10 long, leaving the 6
    // characters "/run/b". Without a comma the count is huge and substr stops at the end.
    const std::string socket = address.substr(prefix.size(), address.find(',') - prefix.size());
    veltrana::testing::FakePortal portal(address, prefer_dark);
    ASSERT_TRUE(portal.ready());
    veltrana::testing::ScratchDir runtime;
    // The socket is looked up under the name "bus" in the runtime folder, so a link with that name
    // leads to the private bus wherever its real socket lies.
    std::filesystem::create_symlink(socket, runtime.path() / "bus");
    const char* old_runtime = std::getenv("XDG_RUNTIME_DIR");
    // The fixture only looks after the bus address, so this test has to save and put back
    // XDG_RUNTIME_DIR itself.
    const std::optional<std::string> saved_runtime = old_runtime ? std::optional<std::string>(old_runtime) : std::nullopt;
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    EXPECT_TRUE(read_desktop_appearance().dark());
    // A folder without a bus socket: nothing is asked.
    std::filesystem::remove(runtime.path() / "bus");
    EXPECT_EQ(read_desktop_appearance(), DesktopAppearance{});
    if (saved_runtime) ::setenv("XDG_RUNTIME_DIR", saved_runtime->c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(OnBus, ThePortalsSchemeAndAccentAreReadAndFollowed) {
    veltrana::testing::FakePortal portal(bus->address(), prefer_dark, {{0.0, 0.4706, 0.8314}});
    ASSERT_TRUE(portal.ready());
    EXPECT_EQ(read_desktop_appearance(), (DesktopAppearance{prefer_dark, Color::rgba(0x00, 0x78, 0xD4)}));

    // The callback may run on another thread than the test, so every access to changes goes
    // through this mutex. The watcher is declared after the mutex, the condition and the list, and
    // so is destroyed before them.
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Change> changes;
    auto watcher = Watcher::start([&](const Change& c) {
        std::lock_guard lock(mutex);
        changes.push_back(c);
        arrived.notify_all();
    });
    ASSERT_NE(watcher, nullptr);
    const auto wait_until = [&](auto done, std::chrono::milliseconds patience) {
        std::unique_lock lock(mutex);
        // The condition is evaluated with the mutex held, so the lambdas passed in may read
        // changes but must not lock again.
        return arrived.wait_for(lock, patience, [&] { return done(); });
    };
    // The signal subscription is in place once the bus has it: a first
    // change is sent until one arrives.
    const Change light{Change::Key::ColorScheme, prefer_light, std::nullopt};
    bool subscribed = false;
    // Sends up to 50 changes and waits 100 ms after each, which gives the subscription about five
    // seconds to take effect.
    for (int i = 0; i < 50 && !subscribed; ++i) {
        portal.change("org.freedesktop.appearance", "color-scheme", 2);
        subscribed = wait_until([&] { return !changes.empty(); }, 100ms);
    }
    ASSERT_TRUE(subscribed);
    // Another namespace or key and a scheme of the wrong type say nothing.
    portal.change("org.gnome.desktop.interface", "color-scheme", 1);
    portal.change("org.freedesktop.appearance", "contrast", 1);
    portal.change_accent({1.0, 0.5, 0.0});
    portal.change_accent({-1.0, -1.0, -1.0});
    // A channel of 1.5 is out of range, so this too is reported as a change to no accent. That is
    // why the expected list holds two such entries in a row.
    portal.change_accent({0.2, 1.5, 0.2});
    portal.change("org.freedesktop.appearance", "color-scheme", 1);
    const Change dark{Change::Key::ColorScheme, prefer_dark, std::nullopt};
    // The change to dark is sent last and marks the end: once it is the newest entry, the accent
    // changes sent before it are expected to be in the list.
    ASSERT_TRUE(wait_until([&] { return !changes.empty() && changes.back() == dark; }, 5s));
    // wait_until has released the mutex by now, so it is taken again for reading the list.
    std::lock_guard lock(mutex);
    // Late answers to the first changes come first.
    std::vector<Change> seen = changes;
    while (!seen.empty() && seen.front() == light) seen.erase(seen.begin());
    const std::vector<Change> expected = {
        {Change::Key::Accent, no_preference, Color::rgba(255, 128, 0)},
        {Change::Key::Accent, no_preference, std::nullopt},
        {Change::Key::Accent, no_preference, std::nullopt},
        {Change::Key::ColorScheme, prefer_dark, std::nullopt},
    };
    EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace tessaline::host::appearance
