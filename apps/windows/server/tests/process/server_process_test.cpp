// The real veltrana-server program, started with temporary user folders and
// a small installation, spoken to over its socket as a text service would.

#include "veltrana-platform/config/template.hpp"
#include "../support/connect.hpp"
#include "veltrana-platform/pipe/client_message.hpp"
#include "veltrana-platform/pipe/frame.hpp"
#include "veltrana-platform/pipe/identity.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"
#include "veltrana-testing/scratch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace veltrana::server {
namespace {

namespace fs = std::filesystem;
namespace identity = platform::pipe::identity;
namespace protocol = platform::pipe::protocol;
using protocol::ClientMessage;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

// How long a sanitizer build may take to start or stop; only reached when
// something is wrong.
constexpr auto patience = 60s;

// A user without a home of its own, to run the engine as another user.
constexpr std::uint32_t other_uid = 65534;

// Temporary user folders, runtime folder and installation (the sample
// dictionary only, so that the engine falls back to it).
struct Home {
    testing::ScratchDir dir;
    fs::path resources = dir / "res";
    fs::path roaming = dir / "roaming";
    fs::path local = dir / "local";
    fs::path runtime = dir / "run";
    std::uint32_t uid = static_cast<std::uint32_t>(::getuid());

    Home() {
        fs::create_directories(resources / "assets" / "sample");
        fs::copy_file(fs::path(VELTRANA_SOURCE_DIR) / "assets" / "sample" / "dict.tsv",
                      resources / "assets" / "sample" / "dict.tsv");
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    }

    fs::path config() const { return roaming / "Veltrana" / "config.toml"; }
    fs::path socket() const {
        auto name = identity::pipe_name(identity::sid_from_uid(uid));
        EXPECT_TRUE(name);
        return runtime / *name;
    }
    std::string log_text() const {
        std::string text;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(local / "Veltrana" / "logs", ec)) {
            text += testing::read_text(entry.path());
        }
        return text;
    }
    std::vector<std::string> environment() const {
        return platform::user_dirs::private_environment(dir.path(), resources);
    }
    // Hands everything the engine writes or reads to `owner`.
    void give_to(std::uint32_t owner) {
        uid = owner;
        fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::replace);
        for (const fs::path& p : {resources, roaming, local, runtime}) fs::create_directories(p);
        for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
            EXPECT_EQ(::lchown(entry.path().c_str(), owner, owner), 0) << entry.path();
        }
    }
};

// One engine process; killed when the object goes, if it still runs.
class Server {
public:
    // `as_user`: run it as that uid (through setpriv); the caller is root.
    explicit Server(const Home& home, std::optional<std::uint32_t> as_user = std::nullopt) {
        std::vector<std::string> args;
        if (as_user) {
            const std::string id = std::to_string(*as_user);
            args = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", VELTRANA_SERVER_BIN};
        } else {
            args = {VELTRANA_SERVER_BIN};
        }
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = home.environment();
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    }
    ~Server() {
        if (pid_ > 0 && !exit_code_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }

    // The exit code once the process has ended within `wait`.
    std::optional<int> wait_exit(std::chrono::milliseconds wait = patience) {
        const auto until = std::chrono::steady_clock::now() + wait;
        while (!exit_code_) {
            int status = 0;
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (std::chrono::steady_clock::now() > until) break;
            std::this_thread::sleep_for(10ms);
        }
        return exit_code_;
    }
    bool running() { return !wait_exit(0ms); }
    std::optional<int> stop() {
        if (running()) ::kill(pid_, SIGTERM);
        return wait_exit();
    }

private:
    pid_t pid_ = -1;
    std::optional<int> exit_code_;
};

using server::test_support::connect_to;

// Waits until the engine accepts connections; -1 when it ended first or
// never came up.
int connect_when_ready(Server& server, const fs::path& socket) {
    const auto until = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < until && server.running()) {
        if (int fd = connect_to(socket); fd >= 0) return fd;
        std::this_thread::sleep_for(20ms);
    }
    return -1;
}

// A text service's connection: requests out, replies in as JSON.
class Client {
public:
    explicit Client(int fd) : fd_(fd), stream_(fd) {}
    ~Client() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool send(const ClientMessage& message) { return platform::pipe::write_frame(stream_, message).ok(); }
    // The next reply; none at the end of the stream or on a failure.
    std::optional<nlohmann::json> reply() {
        auto body = platform::pipe::read_frame_body(stream_);
        if (!body || !*body) return std::nullopt;
        return nlohmann::json::parse(**body);
    }
    std::optional<nlohmann::json> ask(const ClientMessage& message) {
        if (!send(message)) return std::nullopt;
        return reply();
    }
    std::optional<nlohmann::json> open(std::uint64_t session) {
        return ask(ClientMessage{protocol::OpenSession{session, std::string("notepad.exe"), 9}});
    }
    std::optional<nlohmann::json> key(std::uint64_t session, char32_t c) {
        protocol::KeyEvent event;
        event.virtual_key = c == U' ' ? 0x20u : static_cast<std::uint32_t>(c - U'a' + 0x41);
        event.character = c;
        return ask(ClientMessage{protocol::Key{session, event}});
    }

private:
    int fd_;
    platform::pipe::FdStream stream_;
};

// The member of a reply's only variant, or null when it is another one.
nlohmann::json variant(const std::optional<nlohmann::json>& reply, const std::string& name) {
    if (!reply || !reply->is_object() || !reply->contains(name)) return nullptr;
    return (*reply)[name];
}

std::size_t shown_candidates(const nlohmann::json& body) {
    if (!body.is_object() || !body.contains("frame")) return 0;
    return body["frame"]["candidates"]["items"].size();
}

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
