// The real veltrana-server program, started with temporary user folders and
// a small installation, spoken to over its socket as a text service would.

#include "veltrana-platform/config/template.hpp"
#include "../support/server_process.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

extern char** environ;

namespace veltrana::server {
namespace {

using namespace test_support;
using ::testing::HasSubstr;

TEST(ServerProcess, TypesNihaoOnAFreshProfileAndStopsOnSigterm) {
    Home home;
    Server server(home);
    ASSERT_TRUE(server.started());
    Client client(connect_when_ready(server, home.socket()));

    // A first start writes the commented default configuration.
    const std::string config = testing::read_text(home.config());
    EXPECT_EQ(config, platform::config::default_template());
    EXPECT_TRUE(config.starts_with("#")) << config.substr(0, 200);
    struct stat st{};
    ASSERT_EQ(::stat(home.socket().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    auto opened = variant(client.open(7), "SessionOpened");
    ASSERT_TRUE(opened.is_object()) << "no SessionOpened for protocol 9";
    EXPECT_EQ(opened["session"], 7);
    for (char32_t c : std::u32string_view(U"nihao")) {
        auto result = variant(client.key(7, c), "KeyResult");
        ASSERT_TRUE(result.is_object());
        EXPECT_EQ(result["session"], 7);
        EXPECT_EQ(result["outcome"], "Consumed");
        EXPECT_TRUE(result["commit"].is_null());
    }
    auto committed = variant(client.key(7, U' '), "KeyResult");
    ASSERT_TRUE(committed.is_object());
    EXPECT_EQ(committed["commit"], "你好");

    // The session is still open when the stop comes: what it taught is
    // saved on the way out.
    const fs::path choices = home.roaming / "Veltrana" / "learning" / "user-choices.tsv";
    EXPECT_FALSE(fs::exists(choices));
    EXPECT_EQ(server.stop(), 0);
    EXPECT_THAT(testing::read_text(choices), HasSubstr("你好"));
    EXPECT_THAT(testing::read_text(home.roaming / "Veltrana" / "records" / "input-log.jsonl"), HasSubstr("你好"));
    EXPECT_FALSE(fs::exists(home.socket()));
    const std::string log = home.log_text();
    EXPECT_THAT(log, HasSubstr("config template written"));
    EXPECT_THAT(log, HasSubstr("Veltrana Windows Server ready dict=" +
                               (home.resources / "assets" / "sample" / "dict.tsv").string()));
    EXPECT_THAT(log, HasSubstr("sessions=0"));
    EXPECT_THAT(log, HasSubstr("UI thread failed to start, no candidate window or status bar"));
    EXPECT_THAT(log, HasSubstr("Named pipe listening pipe=" + home.socket().string()));
    EXPECT_THAT(log, HasSubstr("Pipe worker loop stopped reason=signal signal=SIGTERM"));
    EXPECT_THAT(log, HasSubstr("code=0"));
}

TEST(ServerProcess, PageSizeIsReloadedWhileRunning) {
    Home home;
    testing::write_text(home.config(), "[general]\npage_size = 4\n");
    Server server(home);
    Client client(connect_when_ready(server, home.socket()));
    ASSERT_TRUE(variant(client.open(1), "SessionOpened").is_object());
    ASSERT_TRUE(variant(client.key(1, U'n'), "KeyResult").is_object());
    auto before = variant(client.key(1, U'i'), "KeyResult");
    EXPECT_EQ(shown_candidates(before), 4u);

    testing::write_text(home.config(), "[general]\npage_size = 6\n");
    // Changes are found by the file's time; make sure it differs.
    fs::last_write_time(home.config(), fs::last_write_time(home.config()) + 2s);
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < until && home.log_text().find("配置已热加载") == std::string::npos) {
        ASSERT_TRUE(variant(client.ask(ClientMessage{protocol::Poll{1}}), "Update").is_object());
        std::this_thread::sleep_for(100ms);
    }
    // The next composition is laid out with the new page size.
    ASSERT_TRUE(variant(client.ask(ClientMessage{protocol::Commit{1}}), "Committed").is_object());
    ASSERT_TRUE(variant(client.key(1, U'n'), "KeyResult").is_object());
    const std::size_t shown = shown_candidates(variant(client.key(1, U'i'), "KeyResult"));
    EXPECT_EQ(shown, 6u) << home.log_text();
    EXPECT_EQ(server.stop(), 0);
}

TEST(ServerProcess, ASecondInstanceExitsAtOnce) {
    Home home;
    Server first(home);
    Client client(connect_when_ready(first, home.socket()));
    ASSERT_TRUE(first.running());

    Server second(home);
    EXPECT_EQ(second.wait_exit(), 0);
    EXPECT_THAT(home.log_text(), HasSubstr("another veltrana-server is already running, exiting"));
    // The first one still serves.
    EXPECT_TRUE(variant(client.open(1), "SessionOpened").is_object());
    EXPECT_EQ(first.stop(), 0);
}

// Whether `uid` may run the engine program where it lies.
bool may_run(std::uint32_t uid) {
    const std::string id = std::to_string(uid);
    std::vector<std::string> args = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups",
                                     "/usr/bin/test",    "-x",           VELTRANA_SERVER_BIN};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ServerProcess, AClientOfAnotherUserIsRefused) {
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0 || !may_run(other_uid)) {
        GTEST_SKIP() << "needs root, setpriv and an engine program other users may run";
    }
    Home home;
    home.give_to(other_uid);
    Server server(home, other_uid);
    // Root passes the socket's permissions; the engine's own check must
    // still turn it away, before it reads anything.
    Client client(connect_when_ready(server, home.socket()));
    EXPECT_FALSE(client.open(1));
    EXPECT_EQ(server.stop(), 0);
    EXPECT_THAT(home.log_text(), HasSubstr("Pipe client is not the server's user, disconnecting"));
}

}  // namespace
}  // namespace veltrana::server
