// The engine's launch of the real clipboard history program beside it: the
// [clipboard] switch starts it with "--managed", the program leaves when the
// switch goes off, a reload with the switch on starts it again, and the
// engine's end does not end it.

#include "../support/server_process.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <signal.h>

#include "veltrana-testing/wait.hpp"
#include "veltrana-testing/xvfb.hpp"

namespace veltrana::server {
namespace {

using namespace test_support;
using veltrana::testing::eventually;

// The command line of a process, its NULs as spaces; empty once it is gone.
std::string command_line(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (char& c : text)
        if (c == '\0') c = ' ';
    return text;
}

// Whether the process still runs (a zombie does not).
bool alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// The engine's running children that are the clipboard program.
std::vector<pid_t> clipboard_children(pid_t engine) {
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(engine) + "/task", ec)) {
        std::ifstream in(task.path() / "children");
        for (pid_t pid; in >> pid;) {
            if (alive(pid) && command_line(pid).find("veltrana-clipboard --managed") != std::string::npos)
                found.push_back(pid);
        }
    }
    return found;
}

TEST(ClipboardLaunch, TheEngineRunsTheRealProgramWhileTheSwitchIsOn) {
    const fs::path program = fs::path(VELTRANA_SERVER_BIN).parent_path() / "veltrana-clipboard";
    if (!fs::exists(program)) GTEST_SKIP() << "no veltrana-clipboard beside the engine";
    auto xvfb = veltrana::testing::Xvfb::start();
    if (!xvfb) GTEST_SKIP() << "Xvfb is not available";

    Home home;
    const auto configure = [&](bool enabled) {
        testing::write_text(home.config(), std::string("[clipboard]\nenabled = ") + (enabled ? "true" : "false") + "\n");
        // Changes are found by the file's time; make sure it differs.
        fs::last_write_time(home.config(), fs::file_time_type::clock::now() + 2s);
    };
    configure(true);
    std::vector<std::string> env = home.environment();
    env.push_back("DISPLAY=" + xvfb->display());
    Server server(home, {.environment = env});
    Client client(connect_when_ready(server, home.socket()));
    ASSERT_TRUE(client.connected()) << home.log_text();
    ASSERT_TRUE(variant(client.open(1), "SessionOpened").is_object());

    // Started once with "--managed", and running: it logs to its own daily
    // file in the same logs folder.
    std::vector<pid_t> children;
    ASSERT_TRUE(eventually([&] { return (children = clipboard_children(server.pid())).size() == 1; }))
        << home.log_text();
    const pid_t first = children[0];
    ASSERT_TRUE(eventually([&] { return home.log_text().find("clipboard history running") != std::string::npos; }))
        << home.log_text();
    const auto reloaded = [&](std::size_t times) {
        return eventually([&] {
            if (!variant(client.ask(ClientMessage{protocol::Poll{1}}), "Update").is_object()) return false;
            std::size_t count = 0;
            const std::string log = home.log_text();
            for (auto at = log.find("配置已热加载"); at != std::string::npos; at = log.find("配置已热加载", at + 1)) ++count;
            return count >= times;
        });
    };

    // Switched off in the settings: the program sees it and leaves.
    configure(false);
    ASSERT_TRUE(reloaded(1)) << home.log_text();
    EXPECT_TRUE(eventually([&] { return !alive(first); })) << home.log_text();
    EXPECT_TRUE(clipboard_children(server.pid()).empty());

    // On again: the engine's reload starts a new one.
    configure(true);
    ASSERT_TRUE(reloaded(2)) << home.log_text();
    ASSERT_TRUE(eventually([&] { return (children = clipboard_children(server.pid())).size() == 1; }))
        << home.log_text();
    const pid_t second = children[0];
    EXPECT_NE(second, first);

    // The engine never stops the program: it outlives the engine's end.
    EXPECT_EQ(server.stop(), 0);
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(alive(second)) << home.log_text();
    ::kill(second, SIGTERM);
    EXPECT_TRUE(eventually([&] { return !alive(second); }));
}

}  // namespace
}  // namespace veltrana::server
