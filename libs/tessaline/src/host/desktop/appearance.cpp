#include "tessaline/host/appearance.hpp"

#include <gio/gio.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <thread>

namespace tessaline::host::appearance {

namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* settings_interface = "org.freedesktop.portal.Settings";
constexpr const char* name_space = "org.freedesktop.appearance";
// The portal answers at once when it runs; a missing one must not hold up
// the start of a window.
constexpr int portal_patience_ms = 300;

// The session bus's address: DBUS_SESSION_BUS_ADDRESS, else the user's bus
// socket in the runtime folder where one lies there. Never asks GIO, which
// would start a bus of its own where there is none.
std::string session_bus_address() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') return address;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime != '/') return {};
    const std::string socket = std::string(runtime) + "/bus";
    struct stat info {};
    if (::stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return {};
    gchar* escaped = g_dbus_address_escape_value(socket.c_str());
    std::string out = std::string("unix:path=") + escaped;
    g_free(escaped);
    return out;
}

// A connection of our own to the session bus, closed after use.
GDBusConnection* open_session_bus() {
    const std::string address = session_bus_address();
    if (address.empty()) return nullptr;
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.c_str(), static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                   G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_clear_error(&error);
    return bus;
}

void close_bus(GDBusConnection* bus) {
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
}

// The value inside as many variants as the portal's version wraps it in;
// takes the reference and returns one (or null).
GVariant* unwrapped(GVariant* value) {
    while (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(value);
        g_variant_unref(value);
        value = inner;
    }
    return value;
}

std::optional<std::uint32_t> scheme_of(GVariant* value) {
    if (value == nullptr || !g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) return std::nullopt;
    return g_variant_get_uint32(value);
}

std::optional<Color> accent_of(GVariant* value) {
    if (value == nullptr || !g_variant_is_of_type(value, G_VARIANT_TYPE("(ddd)"))) return std::nullopt;
    double r = 0, g = 0, b = 0;
    g_variant_get(value, "(ddd)", &r, &g, &b);
    return accent_from_channels(r, g, b);
}

// One setting of the appearance namespace, unwrapped; null when the portal
// has none or does not answer.
GVariant* read_setting(GDBusConnection* bus, const char* key) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, portal_name, portal_path, settings_interface, "Read",
                                                  g_variant_new("(ss)", name_space, key), G_VARIANT_TYPE("(v)"),
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, portal_patience_ms, nullptr, &error);
    g_clear_error(&error);
    if (reply == nullptr) return nullptr;
    GVariant* outer = nullptr;
    g_variant_get(reply, "(v)", &outer);
    g_variant_unref(reply);
    return unwrapped(outer);
}

}  // namespace

std::optional<Color> accent_from_channels(double red, double green, double blue) {
    const auto channel = [](double v) -> std::optional<std::uint8_t> {
        // NaN fails both comparisons.
        if (!(v >= 0.0 && v <= 1.0)) return std::nullopt;
        return static_cast<std::uint8_t>(std::lround(v * 255.0));
    };
    const auto r = channel(red), g = channel(green), b = channel(blue);
    if (!r || !g || !b) return std::nullopt;
    return Color::rgba(*r, *g, *b);
}

DesktopAppearance read_desktop_appearance() {
    DesktopAppearance out;
    GDBusConnection* bus = open_session_bus();
    if (bus == nullptr) return out;
    GVariant* scheme = read_setting(bus, "color-scheme");
    out.color_scheme = scheme_of(scheme);
    if (scheme != nullptr) g_variant_unref(scheme);
    // A desktop without a portal does not answer the second question either.
    if (out.color_scheme) {
        GVariant* accent = read_setting(bus, "accent-color");
        out.accent = accent_of(accent);
        if (accent != nullptr) g_variant_unref(accent);
    }
    close_bus(bus);
    return out;
}

DesktopAppearance apply(DesktopAppearance appearance, const Change& change) {
    if (change.key == Change::Key::ColorScheme) appearance.color_scheme = change.color_scheme;
    else appearance.accent = change.accent;
    return appearance;
}

struct Watcher::State {
    std::function<void(const Change&)> changed;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    GDBusConnection* bus = nullptr;
    guint subscription = 0;
    std::thread thread;

    ~State() {
        if (bus != nullptr) {
            if (subscription != 0) g_dbus_connection_signal_unsubscribe(bus, subscription);
            close_bus(bus);
        }
        // What the unsubscription left queued runs now, so no callback
        // outlives the state.
        if (context != nullptr)
            while (g_main_context_iteration(context, FALSE)) {
            }
        if (loop != nullptr) g_main_loop_unref(loop);
        if (context != nullptr) g_main_context_unref(context);
    }
};

namespace {

void on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                        GVariant* parameters, gpointer data) {
    auto* state = static_cast<Watcher::State*>(data);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
    const gchar* space = nullptr;
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    g_variant_get(parameters, "(&s&sv)", &space, &key, &value);
    value = unwrapped(value);
    std::optional<Change> change;
    if (std::strcmp(space, name_space) == 0) {
        if (std::strcmp(key, "color-scheme") == 0) {
            // A scheme that is no number is no change.
            if (const auto scheme = scheme_of(value)) change = Change{Change::Key::ColorScheme, *scheme, std::nullopt};
        } else if (std::strcmp(key, "accent-color") == 0) {
            change = Change{Change::Key::Accent, no_preference, accent_of(value)};
        }
    }
    if (value != nullptr) g_variant_unref(value);
    if (change && state->changed) state->changed(*change);
}

}  // namespace

std::unique_ptr<Watcher> Watcher::start(std::function<void(const Change&)> changed) {
    auto state = std::make_shared<State>();
    state->changed = std::move(changed);
    state->context = g_main_context_new();
    // The connection's signals are dispatched in the context that is the
    // thread's default while it is made and subscribed.
    g_main_context_push_thread_default(state->context);
    state->bus = open_session_bus();
    if (state->bus != nullptr) {
        state->subscription = g_dbus_connection_signal_subscribe(
            state->bus, nullptr, settings_interface, "SettingChanged", portal_path, name_space,
            G_DBUS_SIGNAL_FLAGS_NONE, on_setting_changed, state.get(), nullptr);
    }
    g_main_context_pop_thread_default(state->context);
    if (state->bus == nullptr) return nullptr;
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
    return std::unique_ptr<Watcher>(new Watcher(std::move(state)));
}

Watcher::~Watcher() {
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

}  // namespace tessaline::host::appearance
