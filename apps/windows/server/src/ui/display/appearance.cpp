#include "ui/display/appearance.hpp"

#include <gio/gio.h>

#include <cstdlib>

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

}  // namespace veltrana::server::ui::display
