/*
 * Owns a private GLib main context and loop on a second thread, where the bus connection is
 * opened, the watcher object is registered and incoming registrations arrive. Those land in a list
 * guarded by a mutex, and a condition variable wakes the test thread waiting for them. Calls to an
 * item go the other way: the test thread makes them synchronously over the same connection, using
 * the service string an item registered with. Check that the watcher came up before asking it for
 * anything.
 */
#pragma once
// The desktop panel's side of the tray, for tests on a private session bus
// (session_bus.hpp): a StatusNotifierWatcher that takes registrations and
// reads and clicks the items, as a panel would. Runs its bus on a thread of
// its own; the test program links GIO.

#include <gio/gio.h>

#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace veltrana::testing {

// GDBus checks incoming calls against this description before handing them on, so the handler can
// unpack one string without looking at the method name.
inline constexpr const char* tray_watcher_xml = R"xml(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  </interface>
</node>)xml";

// The panel's side: takes registrations, and reads and clicks the items.
class TrayWatcher {
public:
    explicit TrayWatcher(const std::string& address) {
        context_ = g_main_context_new();
        loop_ = g_main_loop_new(context_, FALSE);
        std::promise<bool> ready;
        auto up = ready.get_future();
        // The thread captures `this`, so the object has to stay at its address until the join in
        // the destructor.
        thread_ = std::thread([this, address, ready = std::move(ready)]() mutable {
            // Has to come before open(): GDBus delivers an object's method calls to the context
            // that was thread-default when the object was registered, and this loop serves only
            // context_.
            g_main_context_push_thread_default(context_);
            ready.set_value(open(address));
            g_main_loop_run(loop_);
            g_main_context_pop_thread_default(context_);
        });
        // Blocks until open() has finished, which also makes the thread's write to bus_ visible
        // here.
        ok_ = up.get();
    }
    ~TrayWatcher() {
        // The context belongs to the other thread, so this queues the function there. Queuing also
        // covers a destructor that runs before the loop has started: the quit waits for the loop
        // instead of being lost.
        g_main_context_invoke(
            context_,
            [](gpointer self) -> gboolean {
                auto* w = static_cast<TrayWatcher*>(self);
                if (w->bus_ != nullptr) {
                    g_dbus_connection_close_sync(w->bus_, nullptr, nullptr);
                    g_object_unref(w->bus_);
                }
                g_main_loop_quit(w->loop_);
                return G_SOURCE_REMOVE;
            },
            this);
        // The thread uses loop_ and context_ until it ends, so both are released only after the
        // join.
        thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }
    bool ok() const { return ok_; }

    // The first item registered, waited for.
    std::optional<std::string> item(std::chrono::milliseconds wait = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex_);
        // The predicate is tested under the lock before any sleep, so a registration that came
        // earlier is found at once. The entry stays in the list, and a later call returns the same
        // one.
        if (!changed_.wait_for(lock, wait, [&] { return !items_.empty(); })) return std::nullopt;
        return items_.front();
    }

    // Blocks for up to 5000 ms. A floating `args` is consumed by the call; the reply belongs to
    // the caller, who must unref it, and is null on an error or timeout.
    GVariant* call(const std::string& service, const char* path, const char* interface, const char* method,
                   GVariant* args) {
        return g_dbus_connection_call_sync(bus_, service.c_str(), path, interface, method, args, nullptr,
                                           G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    }
    std::string string_property(const std::string& service, const char* name) {
        GVariant* reply = call(service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", "org.kde.StatusNotifierItem", name));
        // Failures come back as marker text, so a failed comparison in a test shows what went
        // wrong.
        if (reply == nullptr) return "<no reply>";
        GVariant* value = nullptr;
        // Properties.Get wraps its answer in a variant; "v" yields a new reference to the inner
        // value, hence two unrefs below.
        g_variant_get(reply, "(v)", &value);
        std::string text = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)
                               ? g_variant_get_string(value, nullptr)
                               : (g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH)
                                      ? g_variant_get_string(value, nullptr)
                                      : "<not a string>");
        g_variant_unref(value);
        g_variant_unref(reply);
        return text;
    }

    // A click on the menu entry `id` of an item, as the panel sends it.
    bool click_menu(const std::string& service, std::int32_t id) {
        GVariant* r = call(service, "/MenuBar", "com.canonical.dbusmenu", "Event",
                           g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u));
        if (r != nullptr) g_variant_unref(r);
        return r != nullptr;
    }

private:
    bool open(const std::string& address) {
        bus_ = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (bus_ == nullptr) return false;
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(tray_watcher_xml, nullptr);
        static const GDBusInterfaceVTable table = {&TrayWatcher::on_call, nullptr, nullptr, {}};
        // Registered before the name is requested, so whoever sees the name appear finds the
        // object already there. The registration holds its own reference to the interface
        // description, so `info` can go right after.
        const guint id = g_dbus_connection_register_object(bus_, "/StatusNotifierWatcher", info->interfaces[0],
                                                           &table, this, nullptr, nullptr);
        g_dbus_node_info_unref(info);
        GVariant* owned = g_dbus_connection_call_sync(
            bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (owned != nullptr) g_variant_unref(owned);
        return id != 0 && owned != nullptr;
    }

    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* args,
                        GDBusMethodInvocation* invocation, gpointer self) {
        auto* w = static_cast<TrayWatcher*>(self);
        const gchar* service = nullptr;
        // "&s" borrows the text from `args`; emplace_back makes the copy that outlives the call.
        g_variant_get(args, "(&s)", &service);
        {
            std::lock_guard lock(w->mutex_);
            w->items_.emplace_back(service);
        }
        w->changed_.notify_all();
        // A null value is sent as an empty reply, and this call also gives up the handler's
        // ownership of `invocation`.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    std::thread thread_;
    GDBusConnection* bus_ = nullptr;
    bool ok_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    // In order of arrival, repeats included; guarded by mutex_.
    std::vector<std::string> items_;
};


}  // namespace veltrana::testing
