// The tray icon on a private session bus (a dbus-daemon of the test's own,
// as dbus-run-session starts one): without a watcher it stays off with an
// error; with the watcher written here it registers, answers the panel's
// property reads, and reports clicks on the icon and on its menu.

#include "tessaline/host/tray.hpp"

#include "veltrana-testing/tray_watcher.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessaline {
namespace {

using namespace std::chrono_literals;

// A session bus of the test's own, ended with the object.
class SessionBus {
public:
    // Forks a dbus-daemon that prints its address into a pipe, then reads up to the first newline.
    // Gives nullopt when the program is absent, when the pipe or fork fails, or when no full line
    // arrives within about ten seconds.
    static std::optional<SessionBus> start() {
        if (::access("/usr/bin/dbus-daemon", X_OK) != 0) return std::nullopt;
        int fds[2];
        if (::pipe(fds) != 0) return std::nullopt;
        const pid_t pid = ::fork();
        if (pid < 0) return std::nullopt;
        if (pid == 0) {
            ::close(fds[0]);
            // Its complaints about limits it may not raise are noise here.
            const int none = ::open("/dev/null", O_RDWR);
            if (none >= 0) ::dup2(none, STDERR_FILENO);
            // The pipe has no close-on-exec flag, so its write end survives the exec and the
            // daemon can be told its number.
            const std::string fd = "--print-address=" + std::to_string(fds[1]);
            ::execl("/usr/bin/dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", fd.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // The parent has closed its copy of the write end. If the daemon dies early no writer
        // remains, read gives 0, and the loop ends without waiting for the deadline.
        std::string address;
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (address.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
            pollfd p{fds[0], POLLIN, 0};
            // The wait is capped at one second so the deadline above is looked at again even when
            // nothing arrives.
            if (::poll(&p, 1, 1000) <= 0) continue;
            char buffer[256];
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            // The line may come in pieces, so they are collected until the newline shows up.
            address.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fds[0]);
        // Without an address the child is of no use; it is killed and then reaped, so that neither
        // a process nor a zombie stays behind.
        if (address.find('\n') == std::string::npos) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return std::nullopt;
        }
        address.erase(address.find('\n'));
        return SessionBus(pid, address);
    }
    // The moved-from object is left with pid -1. Otherwise its destructor would end the daemon the
    // new object now owns, already while start's result is being passed on.
    SessionBus(SessionBus&& other) noexcept : pid_(std::exchange(other.pid_, -1)), address_(other.address_) {}
    SessionBus& operator=(SessionBus&&) = delete;
    // The check also matters because kill with pid -1 would signal every process this user may
    // signal. Waiting afterwards reaps the child.
    ~SessionBus() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& address() const { return address_; }

private:
    SessionBus(pid_t pid, std::string address) : pid_(pid), address_(std::move(address)) {}
    pid_t pid_;
    std::string address_;
};

using veltrana::testing::TrayWatcher;

// What the tray reported, from its thread.
struct Reports {
    // Guards activated and chosen, which the tray's callbacks write while the test thread reads.
    std::mutex mutex;
    std::condition_variable changed;
    int activated = 0;
    std::vector<std::int32_t> chosen;

    // Both callbacks capture this, so a Reports must outlive the tray it is given to. The tests
    // declare it before the tray for that reason.
    TrayEvents events() {
        return {[this] {
                    std::lock_guard lock(mutex);
                    ++activated;
                    changed.notify_all();
                },
                [this](std::int32_t id) {
                    std::lock_guard lock(mutex);
                    chosen.push_back(id);
                    changed.notify_all();
                }};
    }
    // Waits up to five seconds and returns whether done held. The predicate runs with the mutex
    // locked, so it may read the fields directly but must not lock again.
    template <class F>
    bool wait(F done) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 5s, done);
    }
};

TraySpec spec() {
    TraySpec s;
    s.id = "veltrana";
    s.title = "岚栖输入法";
    s.icon_name = "veltrana-light";
    s.icon_folder = "/tmp/icons";
    s.tooltip = "中 · 全拼";
    // Entry 3 is the separator and entry 4 the disabled one; the click test expects silence from
    // both.
    s.menu = {{1, "设置", true, false}, {2, "打开符号面板", true, false}, {3, "", true, true}, {4, "不可用", false, false}};
    return s;
}

class TrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        bus.reset();
        if (auto started = SessionBus::start()) bus.emplace(std::move(*started));
        // GTEST_SKIP returns from SetUp, so the address below is not read from an empty optional,
        // and the test body does not run.
        if (!bus) GTEST_SKIP() << "no dbus-daemon to start a session bus";
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus->address().c_str(), 1);
    }
    void TearDown() override { ::unsetenv("DBUS_SESSION_BUS_ADDRESS"); }
    std::optional<SessionBus> bus;
};

TEST_F(TrayTest, WithoutAWatcherTheTrayStaysOffWithAnError) {
    Reports reports;
    // The bus is running here but nothing on it plays the watcher, so the error must come from the
    // missing watcher and not from a missing bus.
    auto tray = start_status_notifier(spec(), reports.events(), 1000);
    ASSERT_FALSE(tray);
    EXPECT_NE(tray.error().find("no tray watcher"), std::string::npos) << tray.error();
}

TEST_F(TrayTest, ARegisteredItemAnswersThePanelAndReportsClicks) {
    // The watcher must be on the bus before the tray starts, since starting without one is an
    // error, as the test above shows.
    TrayWatcher watcher(bus->address());
    ASSERT_TRUE(watcher.ok());
    Reports reports;
    auto tray = start_status_notifier(spec(), reports.events());
    ASSERT_TRUE(tray) << tray.error();
    const auto item = watcher.item();
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->starts_with("org.kde.StatusNotifierItem-")) << *item;

    EXPECT_EQ(watcher.string_property(*item, "Id"), "veltrana");
    EXPECT_EQ(watcher.string_property(*item, "IconName"), "veltrana-light");
    EXPECT_EQ(watcher.string_property(*item, "IconThemePath"), "/tmp/icons");
    EXPECT_EQ(watcher.string_property(*item, "Menu"), "/MenuBar");
    (*tray)->set_icon("veltrana-dark");
    // Reading the property again shows that set_icon changes what a registered item answers,
    // without registering anew.
    EXPECT_EQ(watcher.string_property(*item, "IconName"), "veltrana-dark");

    // The menu's layout: the root and its four children, labels in order.
    GVariant* layout = watcher.call(*item, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                                    g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
    // The call asked for parent 0, unlimited depth and no property filter. The reply holds a
    // revision and then the root node, and each node is a triple of id, properties and children.
    ASSERT_NE(layout, nullptr);
    GVariant* root = g_variant_get_child_value(layout, 1);
    GVariant* children = g_variant_get_child_value(root, 2);
    ASSERT_EQ(g_variant_n_children(children), 4u);
    // Children are stored as variants, so each needs unwrapping before its fields can be read.
    // Index 1 is the second menu entry, with id 2.
    GVariant* first = g_variant_get_variant(g_variant_get_child_value(children, 1));
    gint32 id = 0;
    g_variant_get_child(first, 0, "i", &id);
    EXPECT_EQ(id, 2);
    GVariant* props = g_variant_get_child_value(first, 1);
    const gchar* label = nullptr;
    // The "&s" format lends a pointer into props instead of copying, so the label has to be
    // compared before props is released.
    ASSERT_TRUE(g_variant_lookup(props, "label", "&s", &label));
    EXPECT_STREQ(label, "打开符号面板");
    g_variant_unref(props);
    g_variant_unref(first);
    g_variant_unref(children);
    g_variant_unref(root);
    g_variant_unref(layout);

    // Returns whether the call was answered, which says nothing about a report. Clicks that the
    // tray ignores still get a reply.
    auto click = [&](std::int32_t which) {
        GVariant* r = watcher.call(*item, "/MenuBar", "com.canonical.dbusmenu", "Event",
                                   g_variant_new("(isvu)", which, "clicked", g_variant_new_int32(0), 0u));
        if (r != nullptr) g_variant_unref(r);
        return r != nullptr;
    };
    // A disabled item, a separator and an unknown id report nothing.
    EXPECT_TRUE(click(4));
    EXPECT_TRUE(click(3));
    EXPECT_TRUE(click(99));
    // The one click that counts goes last, so a wrongly reported earlier one would appear in
    // chosen as well and break the comparison with {2} below.
    EXPECT_TRUE(click(2));
    ASSERT_TRUE(reports.wait([&] { return !reports.chosen.empty(); }));
    GVariant* r = watcher.call(*item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
                               g_variant_new("(ii)", 10, 10));
    ASSERT_NE(r, nullptr);
    g_variant_unref(r);
    ASSERT_TRUE(reports.wait([&] { return reports.activated == 1; }));
    std::lock_guard lock(reports.mutex);
    EXPECT_EQ(reports.chosen, (std::vector<std::int32_t>{2}));

    // Gone from the bus with the object.
    tray->reset();
    // The item's name was fetched earlier and outlives the tray, so it can still be asked for;
    // "<no reply>" is what the watcher helper returns when nobody answers.
    EXPECT_EQ(watcher.string_property(*item, "Id"), "<no reply>");
}

}  // namespace
}  // namespace tessaline
