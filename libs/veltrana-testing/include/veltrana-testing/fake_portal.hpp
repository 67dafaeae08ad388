/*
 * Exports one Settings object on a private connection and answers its calls from a main loop on a
 * second thread. The constructor does all the bus work on the caller's thread, under a context
 * that the loop thread then takes over; ready() tells whether it succeeded. The change calls run
 * on the test's thread and store what later reads need before they signal. The destructor stops
 * the loop and joins before it releases anything the callbacks use.
 */
#pragma once
// The desktop's settings portal as far as the appearance goes, for tests
// on a private session bus (session_bus.hpp): Read answers the colour
// scheme and the accent colour (wrapped twice, as older portals do), and
// the change calls signal new values. Runs its bus on a thread of its own.
// The test program links GIO.

#include <gio/gio.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace veltrana::testing {

class FakePortal {
public:
    using Accent = std::array<double, 3>;

    FakePortal(const std::string& address, std::uint32_t scheme, std::optional<Accent> accent = std::nullopt)
        : scheme_(scheme), accent_(accent) {
        context_ = g_main_context_new();
        // GDBus delivers an object's calls to the context that is the thread default at
        // registration, so this push must come before it for on_call to run on the loop thread.
        g_main_context_push_thread_default(context_);
        GError* error = nullptr;
        bus_ = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        // A failed connection leaves bus_ null; the text is dropped and ready() stays false.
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
            // Registered before the name is requested, so a client that sees the name owned finds
            // the object in place. on_call gets this object's address, which must therefore not
            // change.
            registration_ = g_dbus_connection_register_object(bus_, "/org/freedesktop/portal/desktop",
                                                              node->interfaces[0], &vtable, this, nullptr, nullptr);
            // The registration keeps its own reference to the interface description.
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
        // Pushing a context acquires it, and one thread at a time can own it, so it is given up
        // here before the loop thread pushes it.
        g_main_context_pop_thread_default(context_);
        loop_ = g_main_loop_new(context_, FALSE);
        // Started even without a bus, so the destructor can join unconditionally.
        thread_ = std::thread([this] {
            g_main_context_push_thread_default(context_);
            g_main_loop_run(loop_);
            g_main_context_pop_thread_default(context_);
        });
    }
    ~FakePortal() {
        // The quit is queued as a source, so it runs inside the loop. A direct g_main_loop_quit
        // made before g_main_loop_run has begun would be lost, and the join would hang.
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
        // After the join nothing iterates the context, so no on_call can run during the teardown
        // below.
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

    // Both values are set in the constructor before the thread starts and not written again, so
    // reading them needs no lock.
    bool ready() const { return owned_ && registration_ != 0; }

    // Signals a setting of the appearance namespace as an unsigned number
    // (the colour scheme's type); a colour-scheme change is answered by
    // later reads.
    void change(std::string_view name_space, std::string_view key, std::uint32_t scheme) {
        // Stored before the signal goes out, so a client that reads in response gets the new
        // value. Other settings are signalled only and reads do not change.
        if (name_space == "org.freedesktop.appearance" && key == "color-scheme") scheme_ = scheme;
        emit(name_space, key, g_variant_new_uint32(scheme));
    }
    // Signals a new accent colour (three channels, 0 to 1 when usable).
    void change_accent(Accent accent) {
        {
            // The lock ends before emit, so on_call is not held up while the signal is flushed.
            std::lock_guard lock(mutex_);
            accent_ = accent;
        }
        emit("org.freedesktop.appearance", "accent-color", g_variant_new("(ddd)", accent[0], accent[1], accent[2]));
    }

private:
    // Takes over the floating reference of value: packing it into the tuple consumes it, so
    // callers must not unref it.
    void emit(std::string_view name_space, std::string_view key, GVariant* value) {
        // The null destination broadcasts the signal. The views are copied into strings because
        // GVariant needs terminated text.
        g_dbus_connection_emit_signal(bus_, nullptr, "/org/freedesktop/portal/desktop",
                                      "org.freedesktop.portal.Settings", "SettingChanged",
                                      g_variant_new("(ssv)", std::string(name_space).c_str(), std::string(key).c_str(),
                                                    value),
                                      nullptr);
        // Blocks until the signal is written out, so it has left this process when a change call
        // returns.
        g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
    }

    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<FakePortal*>(data);
        const gchar* name_space = nullptr;
        const gchar* key = nullptr;
        // The & forms borrow pointers into parameters, so nothing is freed and they last only as
        // long as it does.
        g_variant_get(parameters, "(&s&s)", &name_space, &key);
        GVariant* value = nullptr;
        if (std::string_view(method) == "Read" && std::string_view(name_space) == "org.freedesktop.appearance") {
            if (std::string_view(key) == "color-scheme") value = g_variant_new_uint32(self->scheme_.load());
            // Held to the end of the block, so the three channels come from one accent even while
            // change_accent runs.
            std::lock_guard lock(self->mutex_);
            if (std::string_view(key) == "accent-color" && self->accent_) {
                const Accent& a = *self->accent_;
                value = g_variant_new("(ddd)", a[0], a[1], a[2]);
            }
        }
        // Reached for another namespace or key, and for the accent colour when none was given.
        if (value == nullptr) {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                                       "no such setting");
            return;
        }
        // The format boxes the value once and g_variant_new_variant once more: scheme 1 goes out
        // as a variant holding a variant holding the number 1.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", g_variant_new_variant(value)));
    }

    std::atomic<std::uint32_t> scheme_;
    std::mutex mutex_;
    // Guarded by mutex_, as three doubles cannot be swapped in one step the way the atomic scheme_
    // can.
    std::optional<Accent> accent_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GDBusConnection* bus_ = nullptr;
    guint registration_ = 0;
    bool owned_ = false;
    std::thread thread_;
};

}  // namespace veltrana::testing
