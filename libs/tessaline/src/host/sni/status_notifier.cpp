// The tray icon as a StatusNotifierItem (the protocol of the desktops'
// panels) with its menu as a com.canonical.dbusmenu object, both on the
// session bus. A thread of the tray's own runs the bus's callbacks on a
// private main context, so the program's own loop needs nothing from GLib.

#include "tessaline/host/tray.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

namespace tessaline {
namespace {

// Puts a tray icon and its menu on the session bus and answers the panel's calls about them.
// start() makes a main context and a thread; there publish() registers both objects and announces
// the bus name to the watcher, and the thread then serves bus calls until the destructor has
// withdraw() run on it. The setters change spec_ under mutex_ and emit a signal, whereupon a panel
// reads the new state through the property and layout methods, which take the same mutex. A click
// comes in as Activate, Event or EventGroup and ends in the callbacks of events_, on the tray's
// thread.
constexpr const char* item_path = "/StatusNotifierItem";
constexpr const char* menu_path = "/MenuBar";
constexpr const char* item_interface = "org.kde.StatusNotifierItem";
constexpr const char* menu_interface = "com.canonical.dbusmenu";

// Parsed in publish(), which takes the first interface. GDBus checks incoming calls against this
// text before it runs the handlers, so a method or property added there must be listed here too,
// and a property listed here needs an answer in item_property().
constexpr const char* item_xml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewIcon"/>
    <signal name="NewTitle"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

constexpr const char* menu_xml = R"xml(<node>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/>
      <arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/>
      <arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/>
      <arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/>
      <arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/>
      <arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/>
      <arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="updatesNeeded" type="ai" direction="out"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="LayoutUpdated"><arg name="revision" type="u"/><arg name="parent" type="i"/></signal>
    <signal name="ItemsPropertiesUpdated">
      <arg name="updatedProps" type="a(ia{sv})"/>
      <arg name="removedProps" type="a(ias)"/>
    </signal>
  </interface>
</node>)xml";

// A menu wider than this is a caller's mistake; the panel is not flooded.
constexpr std::size_t max_menu_items = 256;

// Counts the trays of this process, so that two of them get different bus names.
std::atomic<int> next_instance{1};

class SniTray final : public Tray {
public:
    SniTray(TraySpec spec, TrayEvents events) : spec_(std::move(spec)), events_(std::move(events)) {
        if (spec_.menu.size() > max_menu_items) spec_.menu.resize(max_menu_items);
    }

    ~SniTray() override {
        // The work is posted to the context and not done here: a g_main_loop_quit() that came
        // before the thread had reached g_main_loop_run() would be lost, while a posted callback
        // waits until the loop runs it.
        if (context_ != nullptr) {
            // The objects go on the tray's own thread, which then ends.
            g_main_context_invoke(
                context_,
                [](gpointer self) -> gboolean {
                    static_cast<SniTray*>(self)->withdraw();
                    return G_SOURCE_REMOVE;
                },
                this);
        }
        if (thread_.joinable()) thread_.join();
        if (loop_ != nullptr) g_main_loop_unref(loop_);
        if (context_ != nullptr) g_main_context_unref(context_);
    }

    // Starts the thread and waits for the watcher's answer.
    veltrana::base::Result<void, std::string> start(int patience_ms) {
        context_ = g_main_context_new();
        loop_ = g_main_loop_new(context_, FALSE);
        std::promise<std::string> ready;
        std::future<std::string> outcome = ready.get_future();
        thread_ = std::thread([this, ready = std::move(ready), patience_ms]() mutable {
            // GDBus delivers an object's calls in the thread-default context of the thread that
            // registers it, so this has to come before publish(). Without it they would go to the
            // global default context, which this thread does not run.
            g_main_context_push_thread_default(context_);
            std::string error = publish(patience_ms);
            const bool ok = error.empty();
            // start() goes on from here, while bus calls that have come in meanwhile wait in the
            // context until the loop runs. After an error the loop is not entered and the thread
            // ends.
            ready.set_value(std::move(error));
            if (ok) g_main_loop_run(loop_);
            g_main_context_pop_thread_default(context_);
        });
        std::string error = outcome.get();
        if (!error.empty()) {
            thread_.join();
            return veltrana::base::err(std::move(error));
        }
        return {};
    }

    // The new name is stored before the signal goes out, and the lock is released in between.
    // NewIcon carries no value: a panel that hears it reads IconName again, which leads to
    // item_property() and the same mutex.
    void set_icon(const std::string& icon_name) override {
        {
            std::lock_guard lock(mutex_);
            spec_.icon_name = icon_name;
        }
        emit(item_path, item_interface, "NewIcon", nullptr);
    }

    void set_tooltip(const std::string& tooltip) override {
        {
            std::lock_guard lock(mutex_);
            spec_.tooltip = tooltip;
        }
        emit(item_path, item_interface, "NewToolTip", nullptr);
    }

    void set_menu(const std::vector<TrayMenuItem>& menu) override {
        std::uint32_t revision = 0;
        {
            std::lock_guard lock(mutex_);
            spec_.menu = menu;
            if (spec_.menu.size() > max_menu_items) spec_.menu.resize(max_menu_items);
            // Raised under the same lock as the menu is changed, so that one revision stands for
            // one content. revision_ starts at 1, so the first change announces 2; the parent 0 in
            // the signal is the root, that is, the whole menu.
            revision = ++revision_;
        }
        emit(menu_path, menu_interface, "LayoutUpdated", g_variant_new("(ui)", revision, 0));
    }

private:
    // Registers the objects, takes a bus name and hands it to the watcher;
    // the error text, or empty on success.
    std::string publish(int patience_ms) {
        // Stays null through the calls that work, so one variable serves them all; the first
        // failure hands it to take().
        GError* error = nullptr;
        bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (bus_ == nullptr) return take("no session bus", error);
        GDBusNodeInfo* item = g_dbus_node_info_new_for_xml(item_xml, nullptr);
        GDBusNodeInfo* menu = g_dbus_node_info_new_for_xml(menu_xml, nullptr);
        static const GDBusInterfaceVTable item_table = {&SniTray::on_item_call, &SniTray::on_item_property, nullptr,
                                                        {}};
        static const GDBusInterfaceVTable menu_table = {&SniTray::on_menu_call, &SniTray::on_menu_property, nullptr,
                                                        {}};
        item_id_ = g_dbus_connection_register_object(bus_, item_path, item->interfaces[0], &item_table, this, nullptr,
                                                     &error);
        // If the item fails the menu is not tried, since GLib does not allow a set error to be
        // overwritten. menu_id_ is 0 after either failure, so the one test below covers both.
        if (item_id_ != 0) {
            menu_id_ = g_dbus_connection_register_object(bus_, menu_path, menu->interfaces[0], &menu_table, this,
                                                         nullptr, &error);
        }
        g_dbus_node_info_unref(item);
        g_dbus_node_info_unref(menu);
        if (menu_id_ == 0) {
            withdraw_objects();
            return take("the tray's objects cannot be registered", error);
        }
        name_ = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" + std::to_string(next_instance++);
        // patience_ms limits this call and the next one separately: at 2000 ms start() can wait
        // for about 4000 ms, besides the time the connection takes.
        GVariant* owned = g_dbus_connection_call_sync(
            bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", name_.c_str(), 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, patience_ms,
            nullptr, &error);
        if (owned == nullptr) {
            withdraw_objects();
            return take("the tray's bus name cannot be had", error);
        }
        g_variant_unref(owned);
        // NO_AUTO_START keeps the bus from launching a watcher for this call: if none is running,
        // the call fails and the caller learns of it.
        GVariant* registered = g_dbus_connection_call_sync(
            bus_, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
            "RegisterStatusNotifierItem", g_variant_new("(s)", name_.c_str()), nullptr,
            G_DBUS_CALL_FLAGS_NO_AUTO_START, patience_ms, nullptr, &error);
        if (registered == nullptr) {
            // By now the bus name has been asked for, so the full withdraw() is needed, which also
            // releases it; the quit inside finds no running loop and changes nothing.
            withdraw();
            return take("no tray watcher on the session bus", error);
        }
        g_variant_unref(registered);
        return {};
    }

    // Frees the error it is given, so the caller must not use it again. The text begins with what
    // and is therefore not empty, which matters because an empty string from publish() means
    // success.
    static std::string take(const char* what, GError* error) {
        std::string text = what;
        if (error != nullptr) {
            text += ": ";
            text += error->message;
            g_error_free(error);
        }
        return text;
    }

    void withdraw_objects() {
        if (bus_ == nullptr) return;
        if (item_id_ != 0) g_dbus_connection_unregister_object(bus_, item_id_);
        if (menu_id_ != 0) g_dbus_connection_unregister_object(bus_, menu_id_);
        // Zero marks an object as not registered, so a second call finds nothing left to remove.
        item_id_ = menu_id_ = 0;
    }

    // On the tray's thread: off the bus, and the loop ends.
    void withdraw() {
        withdraw_objects();
        if (bus_ != nullptr) {
            if (!name_.empty()) {
                // Bounded at 1000 ms, so that a bus that does not answer cannot hold up the
                // destructor for long, which is waiting in join().
                GVariant* released = g_dbus_connection_call_sync(
                    bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
                    g_variant_new("(s)", name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
                if (released != nullptr) g_variant_unref(released);
            }
            g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
            g_object_unref(bus_);
            bus_ = nullptr;
        }
        g_main_loop_quit(loop_);
    }

    void emit(const char* path, const char* interface, const char* signal, GVariant* args) {
        if (bus_ == nullptr) {
            // args comes with a floating reference that the emitting call would have taken over;
            // when nothing is sent it is sunk and dropped here, or it would leak.
            if (args != nullptr) g_variant_unref(g_variant_ref_sink(args));
            return;
        }
        g_dbus_connection_emit_signal(bus_, nullptr, path, interface, signal, args, nullptr);
    }

    GVariant* item_property(const char* name) {
        // Runs on the tray's thread while a setter may change spec_ on another; the strings are
        // copied into the variant before the lock is released.
        std::lock_guard lock(mutex_);
        const std::string_view n(name);
        if (n == "Category") return g_variant_new_string("ApplicationStatus");
        if (n == "Id") return g_variant_new_string(spec_.id.c_str());
        if (n == "Title") return g_variant_new_string(spec_.title.c_str());
        if (n == "Status") return g_variant_new_string("Active");
        if (n == "WindowId") return g_variant_new_int32(0);
        if (n == "IconName") return g_variant_new_string(spec_.icon_name.c_str());
        if (n == "IconThemePath") return g_variant_new_string(spec_.icon_folder.c_str());
        if (n == "ItemIsMenu") return g_variant_new_boolean(FALSE);
        if (n == "Menu") return g_variant_new_object_path(menu_path);
        if (n == "ToolTip") {
            GVariantBuilder pixmaps;
            g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
            // The tuple holds icon name, pixmaps, title and text. The a(iiay) in the format takes
            // the builder itself and ends it, so a builder with nothing added gives an empty list.
            return g_variant_new("(sa(iiay)ss)", "", &pixmaps, spec_.title.c_str(), spec_.tooltip.c_str());
        }
        return nullptr;
    }

    static GVariant* item_properties(const TrayMenuItem& item) {
        GVariantBuilder props;
        g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
        if (item.separator) {
            g_variant_builder_add(&props, "{sv}", "type", g_variant_new_string("separator"));
        } else {
            g_variant_builder_add(&props, "{sv}", "label", g_variant_new_string(item.label.c_str()));
            g_variant_builder_add(&props, "{sv}", "enabled", g_variant_new_boolean(item.enabled));
        }
        return g_variant_builder_end(&props);
    }

    // The menu is one level deep under a root with the id 0, so an entry's own id should not be 0.
    // The revision is read under the same lock as the entries, so the two match.
    GVariant* layout() {
        std::lock_guard lock(mutex_);
        GVariantBuilder children;
        g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
        for (const TrayMenuItem& item : spec_.menu) {
            GVariantBuilder none;
            g_variant_builder_init(&none, G_VARIANT_TYPE("av"));
            // The @ takes a finished variant, the plain av a builder, here an empty one because
            // entries have no children. An entry with the id 5 becomes (5, {label, enabled}, []).
            g_variant_builder_add(&children, "v",
                                  g_variant_new("(i@a{sv}av)", item.id, item_properties(item), &none));
        }
        GVariantBuilder root;
        g_variant_builder_init(&root, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&root, "{sv}", "children-display", g_variant_new_string("submenu"));
        return g_variant_new("(u(i@a{sv}av))", revision_, 0, g_variant_builder_end(&root), &children);
    }

    GVariant* group_properties(GVariant* ids) {
        std::lock_guard lock(mutex_);
        GVariantBuilder out;
        g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
        GVariantIter iter;
        g_variant_iter_init(&iter, ids);
        gint32 id = 0;
        // Ids without an entry are left out and are not an error: [3, 9] on a menu that has 3 but
        // not 9 gives one element.
        while (g_variant_iter_next(&iter, "i", &id)) {
            for (const TrayMenuItem& item : spec_.menu) {
                if (item.id == id) g_variant_builder_add(&out, "(i@a{sv})", id, item_properties(item));
            }
        }
        return g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&out));
    }

    void choose(std::int32_t id) {
        bool known = false;
        {
            std::lock_guard lock(mutex_);
            // The click is checked against the menu as it is now, because the panel may still show
            // an older layout: an id that is gone, disabled or a separator's is ignored.
            for (const TrayMenuItem& item : spec_.menu) known |= item.id == id && item.enabled && !item.separator;
        }
        // Called after the lock is released, so the handler may call set_menu() or set_icon(),
        // which take the same mutex. It runs on the tray's thread and must not destroy the tray,
        // whose destructor joins that thread.
        if (known && events_.chosen) events_.chosen(id);
    }

    static void on_item_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                             GVariant*, GDBusMethodInvocation* invocation, gpointer self) {
        auto* tray = static_cast<SniTray*>(self);
        // The handler runs before the reply is sent and on the one thread that serves the bus, so
        // a slow one holds up the tray's other calls. The remaining methods are acknowledged and
        // do nothing.
        if (std::string_view(method) == "Activate" && tray->events_.activated) tray->events_.activated();
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    static GVariant* on_item_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                      GError** error, gpointer self) {
        GVariant* value = static_cast<SniTray*>(self)->item_property(name);
        if (value == nullptr) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
        return value;
    }

    static void on_menu_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                             GVariant* args, GDBusMethodInvocation* invocation, gpointer self) {
        auto* tray = static_cast<SniTray*>(self);
        const std::string_view m(method);
        if (m == "GetLayout") {
            g_dbus_method_invocation_return_value(invocation, tray->layout());
        } else if (m == "GetGroupProperties") {
            GVariant* ids = g_variant_get_child_value(args, 0);
            g_dbus_method_invocation_return_value(invocation, tray->group_properties(ids));
            g_variant_unref(ids);
        } else if (m == "GetProperty") {
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", g_variant_new_string("")));
        } else if (m == "Event") {
            gint32 id = 0;
            const gchar* event = nullptr;
            g_variant_get_child(args, 0, "i", &id);
            g_variant_get_child(args, 1, "&s", &event);
            if (event != nullptr && std::string_view(event) == "clicked") tray->choose(id);
            g_dbus_method_invocation_return_value(invocation, nullptr);
        } else if (m == "EventGroup") {
            GVariantIter* events = nullptr;
            g_variant_get(args, "(a(isvu))", &events);
            gint32 id = 0;
            const gchar* event = nullptr;
            GVariant* data = nullptr;
            guint32 stamp = 0;
            // The id is copied and the string borrowed from args, but the v yields a new reference
            // in each round, which is why data is dropped inside the loop; leaving it early must
            // not skip that.
            while (g_variant_iter_next(events, "(i&svu)", &id, &event, &data, &stamp)) {
                if (std::string_view(event) == "clicked") tray->choose(id);
                g_variant_unref(data);
            }
            g_variant_iter_free(events);
            // An empty array has no element to take its type from, so the type is named.
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
        } else if (m == "AboutToShow") {
            // No update is needed before the menu opens, since set_menu() has already announced
            // its change with LayoutUpdated.
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
        } else if (m == "AboutToShowGroup") {
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                          g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
        } else {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                                       "no such method");
        }
    }

    static GVariant* on_menu_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                      GError** error, gpointer) {
        const std::string_view n(name);
        if (n == "Version") return g_variant_new_uint32(3);
        if (n == "TextDirection") return g_variant_new_string("ltr");
        if (n == "Status") return g_variant_new_string("normal");
        if (n == "IconThemePath") return g_variant_new_strv(nullptr, 0);
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
        return nullptr;
    }

    // Guards spec_ and revision_. events_ is read without it, as it does not change after
    // construction.
    std::mutex mutex_;
    TraySpec spec_;
    std::uint32_t revision_ = 1;
    TrayEvents events_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    std::thread thread_;
    // Set by publish() before start() returns, and null again after withdraw(); emit() sends
    // nothing while it is null.
    GDBusConnection* bus_ = nullptr;
    guint item_id_ = 0;
    guint menu_id_ = 0;
    std::string name_;
};

}  // namespace

veltrana::base::Result<std::unique_ptr<Tray>, std::string> start_status_notifier(TraySpec spec, TrayEvents events,
                                                                                 int patience_ms) {
    auto tray = std::make_unique<SniTray>(std::move(spec), std::move(events));
    // Blocks until publish() has finished. The thread keeps the object's address, so the tray has
    // to be in its final place on the heap by now; moving the unique_ptr afterwards does not move
    // the tray.
    auto started = tray->start(patience_ms);
    if (!started) return veltrana::base::err(started.error());
    return std::unique_ptr<Tray>(std::move(tray));
}

}  // namespace tessaline
