#include "ui/display/appearance.hpp"

#include "veltrana-base/log/log.hpp"

#include <gio/gio.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>

namespace veltrana::server::ui::display {

namespace {
// The portal answers at once when it runs; a missing one must not hold up
// the start of the windows.
constexpr int portal_patience_ms = 300;
}  // namespace

std::optional<std::uint32_t> read_color_scheme() {
    // Without an address GIO would try to start a bus of its own.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr || *address == '\0') return std::nullopt;
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address, static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                   G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (bus == nullptr) {
        g_clear_error(&error);
        return std::nullopt;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
        "Read", g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, portal_patience_ms, nullptr, &error);
    std::optional<std::uint32_t> scheme;
    if (reply != nullptr) {
        GVariant* outer = nullptr;
        g_variant_get(reply, "(v)", &outer);
        // The portal wraps the value once more in older versions.
        GVariant* value = outer;
        while (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
            GVariant* inner = g_variant_get_variant(value);
            if (value != outer) g_variant_unref(value);
            value = inner;
        }
        if (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) scheme = g_variant_get_uint32(value);
        if (value != nullptr && value != outer) g_variant_unref(value);
        if (outer != nullptr) g_variant_unref(outer);
        g_variant_unref(reply);
    }
    g_clear_error(&error);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return scheme;
}

bool read_prefers_dark() { return read_color_scheme() == 1u; }

std::optional<bool> dark_from_setting(std::string_view name_space, std::string_view key, std::uint32_t value) {
    if (name_space != "org.freedesktop.appearance" || key != "color-scheme") return std::nullopt;
    return value == 1;
}

struct AppearanceWatcher::State {
    int fd = -1;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    GDBusConnection* bus = nullptr;
    guint subscription = 0;
    std::thread thread;
    // -1 unchanged, 0 light, 1 dark.
    std::atomic<int> changed{-1};

    ~State() {
        if (loop != nullptr) g_main_loop_unref(loop);
        if (bus != nullptr) {
            if (subscription != 0) g_dbus_connection_signal_unsubscribe(bus, subscription);
            g_dbus_connection_close_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
        }
        if (context != nullptr) g_main_context_unref(context);
        if (fd >= 0) ::close(fd);
    }
};

namespace {

void on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                        GVariant* parameters, gpointer data) {
    auto* state = static_cast<AppearanceWatcher::State*>(data);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
    const gchar* name_space = nullptr;
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
    // Some portals wrap the value once more.
    while (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(value);
        g_variant_unref(value);
        value = inner;
    }
    if (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
        if (const auto dark = dark_from_setting(name_space, key, g_variant_get_uint32(value))) {
            state->changed.store(*dark ? 1 : 0);
            const std::uint64_t one = 1;
            (void)!::write(state->fd, &one, sizeof one);
        }
    }
    if (value != nullptr) g_variant_unref(value);
}

}  // namespace

std::unique_ptr<AppearanceWatcher> AppearanceWatcher::start() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr || *address == '\0') return nullptr;
    auto state = std::make_shared<State>();
    state->fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (state->fd < 0) return nullptr;
    state->context = g_main_context_new();
    // The connection's signals are dispatched in the context that is the
    // thread's default while it is made and subscribed.
    g_main_context_push_thread_default(state->context);
    GError* error = nullptr;
    state->bus = g_dbus_connection_new_for_address_sync(
        address, static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                   G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (state->bus != nullptr) {
        state->subscription = g_dbus_connection_signal_subscribe(
            state->bus, nullptr, "org.freedesktop.portal.Settings", "SettingChanged",
            "/org/freedesktop/portal/desktop", "org.freedesktop.appearance", G_DBUS_SIGNAL_FLAGS_NONE,
            on_setting_changed, state.get(), nullptr);
    }
    g_main_context_pop_thread_default(state->context);
    if (state->bus == nullptr) {
        VLOG_INFO("ui::display", "会话总线连不上，不跟随桌面的深浅色变化",
                  base::log::field("error", std::string(error != nullptr ? error->message : "")));
        g_clear_error(&error);
        return nullptr;
    }
    state->loop = g_main_loop_new(state->context, FALSE);
    try {
        state->thread = std::thread([raw = state.get()] {
            g_main_context_push_thread_default(raw->context);
            g_main_loop_run(raw->loop);
            g_main_context_pop_thread_default(raw->context);
        });
    } catch (const std::exception&) {
        return nullptr;
    }
    return std::unique_ptr<AppearanceWatcher>(new AppearanceWatcher(std::move(state)));
}

AppearanceWatcher::~AppearanceWatcher() {
    // Queued in the loop's context, so that a loop that has not begun to run
    // yet still sees it.
    GSource* quit = g_idle_source_new();
    g_source_set_callback(
        quit,
        [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        state_->loop, nullptr);
    g_source_attach(quit, state_->context);
    g_source_unref(quit);
    if (state_->thread.joinable()) state_->thread.join();
}

int AppearanceWatcher::fd() const { return state_->fd; }

std::optional<bool> AppearanceWatcher::take_change() {
    std::uint64_t count = 0;
    (void)!::read(state_->fd, &count, sizeof count);
    const int changed = state_->changed.exchange(-1);
    if (changed < 0) return std::nullopt;
    return changed == 1;
}

}  // namespace veltrana::server::ui::display
