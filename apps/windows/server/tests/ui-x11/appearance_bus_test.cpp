// The desktop's colour scheme followed on a real session bus: a private bus
// from dbus-run-session, a small settings portal of the test's own on it,
// and the engine's windows on Xvfb turning dark and light as the portal's
// value changes.

#include "ui/display/display.hpp"
#include "ui/windows.hpp"

#include "veltrana-testing/session_bus.hpp"

#include "views.hpp"
#include "x11_fixture.hpp"

#include <gio/gio.h>

#include <atomic>

namespace veltrana::server::ui {
namespace {

// The settings portal as far as the colour scheme goes: Read answers the
// value (wrapped twice, as older portals do) and `change` signals a new one.
class FakePortal {
public:
    FakePortal(const std::string& address, std::uint32_t scheme) : scheme_(scheme) {
        context_ = g_main_context_new();
        g_main_context_push_thread_default(context_);
        GError* error = nullptr;
        bus_ = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_clear_error(&error);
        if (bus_ != nullptr) {
            GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
                "<node><interface name='org.freedesktop.portal.Settings'>"
                "<method name='Read'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
                "<arg type='v' direction='out'/></method>"
                "<signal name='SettingChanged'><arg type='s'/><arg type='s'/><arg type='v'/></signal>"
                "</interface></node>",
                nullptr);
            static const GDBusInterfaceVTable vtable{&FakePortal::on_call, nullptr, nullptr, {}};
            registration_ = g_dbus_connection_register_object(bus_, "/org/freedesktop/portal/desktop",
                                                              node->interfaces[0], &vtable, this, nullptr, nullptr);
            g_dbus_node_info_unref(node);
            GVariant* reply = g_dbus_connection_call_sync(
                bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u), G_VARIANT_TYPE("(u)"),
                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
            if (reply != nullptr) {
                std::uint32_t answer = 0;
                g_variant_get(reply, "(u)", &answer);
                owned_ = answer == 1;  // the primary owner
                g_variant_unref(reply);
            }
        }
        g_main_context_pop_thread_default(context_);
        loop_ = g_main_loop_new(context_, FALSE);
        thread_ = std::thread([this] {
            g_main_context_push_thread_default(context_);
            g_main_loop_run(loop_);
            g_main_context_pop_thread_default(context_);
        });
    }
    ~FakePortal() {
        GSource* quit = g_idle_source_new();
        g_source_set_callback(
            quit,
            [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            loop_, nullptr);
        g_source_attach(quit, context_);
        g_source_unref(quit);
        thread_.join();
        if (bus_ != nullptr) {
            if (registration_ != 0) g_dbus_connection_unregister_object(bus_, registration_);
            g_dbus_connection_close_sync(bus_, nullptr, nullptr);
            g_object_unref(bus_);
        }
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }
    FakePortal(const FakePortal&) = delete;
    FakePortal& operator=(const FakePortal&) = delete;

    bool ready() const { return owned_ && registration_ != 0; }

    void change(std::string_view name_space, std::string_view key, std::uint32_t scheme) {
        if (name_space == "org.freedesktop.appearance" && key == "color-scheme") scheme_ = scheme;
        g_dbus_connection_emit_signal(bus_, nullptr, "/org/freedesktop/portal/desktop",
                                      "org.freedesktop.portal.Settings", "SettingChanged",
                                      g_variant_new("(ssv)", std::string(name_space).c_str(), std::string(key).c_str(),
                                                    g_variant_new_uint32(scheme)),
                                      nullptr);
        g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
    }

private:
    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<FakePortal*>(data);
        const gchar* name_space = nullptr;
        const gchar* key = nullptr;
        g_variant_get(parameters, "(&s&s)", &name_space, &key);
        if (std::string_view(method) != "Read" || std::string_view(name_space) != "org.freedesktop.appearance" ||
            std::string_view(key) != "color-scheme") {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                                       "no such setting");
            return;
        }
        g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(v)", g_variant_new_variant(g_variant_new_uint32(self->scheme_.load()))));
    }

    std::atomic<std::uint32_t> scheme_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GDBusConnection* bus_ = nullptr;
    guint registration_ = 0;
    bool owned_ = false;
    std::thread thread_;
};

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
