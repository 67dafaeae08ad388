#pragma once
// The real veltrana-server program for end-to-end tests: temporary user
// folders, runtime folder and a small installation (the sample dictionary
// only, so that the engine falls back to it), the program started and
// killed by the test, and a text service's requests over its socket.

#include "connect.hpp"
#include "veltrana-platform/pipe/client_message.hpp"
#include "veltrana-platform/pipe/frame.hpp"
#include "veltrana-platform/pipe/identity.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"
#include "veltrana-testing/scratch.hpp"
#include "veltrana-testing/wait.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace veltrana::server::test_support {

namespace fs = std::filesystem;
namespace identity = platform::pipe::identity;
namespace protocol = platform::pipe::protocol;
using protocol::ClientMessage;
using namespace std::chrono_literals;

// How long a sanitizer build may take to start or stop; only reached when
// something is wrong.
inline constexpr auto patience = 60s;

// A user without a home of its own, to run the engine as another user.
inline constexpr std::uint32_t other_uid = 65534;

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
    fs::path learning() const { return roaming / "Veltrana" / "learning"; }
    fs::path records() const { return roaming / "Veltrana" / "records"; }
    fs::path input_log() const { return local / "Veltrana" / "records" / "input-log.jsonl"; }
    fs::path socket() const { return socket_in(runtime); }
    fs::path socket_in(const fs::path& runtime_folder) const {
        auto name = identity::pipe_name(identity::sid_from_uid(uid));
        EXPECT_TRUE(name);
        return runtime_folder / *name;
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
    // Another login of the same user (an SSH session beside the desktop):
    // its own runtime folder, so its own socket and single-instance lock,
    // and the same user folders.
    std::vector<std::string> environment_of_login(const fs::path& runtime_folder) const {
        fs::create_directories(runtime_folder);
        fs::permissions(runtime_folder, fs::perms::owner_all, fs::perm_options::replace);
        std::vector<std::string> env = environment();
        for (std::string& e : env) {
            if (e.starts_with("XDG_RUNTIME_DIR=")) e = "XDG_RUNTIME_DIR=" + runtime_folder.string();
        }
        return env;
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

// How to start one engine process.
struct Launch {
    // `as_user`: run it as that uid (through setpriv); the caller is root.
    std::optional<std::uint32_t> as_user{};
    // The program: another copy of it to run it from elsewhere, or the one
    // with a planted fault.
    fs::path program = VELTRANA_SERVER_BIN;
    std::vector<std::string> arguments{};
    // Replaces the home's environment when given.
    std::optional<std::vector<std::string>> environment{};
    // The working folder; the test's own when empty.
    fs::path working_folder{};
    // A file for the standard output and error; the test's own when empty.
    fs::path output{};
};

// One engine process; killed when the object goes, if it still runs.
class Server {
public:
    explicit Server(const Home& home, Launch launch = {}) {
        std::vector<std::string> args;
        if (launch.as_user) {
            const std::string id = std::to_string(*launch.as_user);
            args = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", launch.program.string()};
        } else {
            args = {launch.program.string()};
        }
        args.insert(args.end(), launch.arguments.begin(), launch.arguments.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = launch.environment ? *launch.environment : home.environment();
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        if (!launch.working_folder.empty()) ::posix_spawn_file_actions_addchdir_np(&actions, launch.working_folder.c_str());
        if (!launch.output.empty()) {
            ::posix_spawn_file_actions_addopen(&actions, 1, launch.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
        }
        if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        ::posix_spawn_file_actions_destroy(&actions);
    }
    ~Server() {
        if (pid_ > 0 && !exit_code_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // The exit code once the process has ended within `wait`; 128 plus the
    // signal for a process that a signal ended.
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
    // As a crash or the OOM killer would: nothing is saved on the way out.
    std::optional<int> kill() {
        if (running()) ::kill(pid_, SIGKILL);
        return wait_exit();
    }

private:
    pid_t pid_ = -1;
    std::optional<int> exit_code_;
};

// Waits until the engine accepts connections; -1 when it ended first or
// never came up.
inline int connect_when_ready(Server& server, const fs::path& socket) {
    const auto until = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < until && server.running()) {
        if (int fd = connect_to(socket); fd >= 0) return fd;
        std::this_thread::sleep_for(20ms);
    }
    return -1;
}

// A text service's connection: requests out, replies in as JSON. A reply
// that does not come within the patience fails the read instead of hanging
// the test.
class Client {
public:
    explicit Client(int fd) : fd_(fd), stream_(fd) {
        if (fd_ < 0) return;
        const timeval wait{std::chrono::duration_cast<std::chrono::seconds>(patience).count(), 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    ~Client() {
        if (fd_ >= 0) ::close(fd_);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    bool send(const ClientMessage& message) { return platform::pipe::write_frame(stream_, message).ok(); }
    bool send_raw(std::string_view bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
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
    // A letter, a digit or a space, as the text service sends it.
    std::optional<nlohmann::json> key(std::uint64_t session, char32_t c) {
        std::uint32_t code = static_cast<std::uint32_t>(c);
        if (c >= U'a' && c <= U'z') code = static_cast<std::uint32_t>(c - U'a' + 0x41);
        return press(session, code, c);
    }
    // Any key by its virtual-key code, with or without a character.
    std::optional<nlohmann::json> press(std::uint64_t session, std::uint32_t virtual_key,
                                        std::optional<char32_t> character = std::nullopt) {
        protocol::KeyEvent event;
        event.virtual_key = virtual_key;
        event.character = character;
        return ask(ClientMessage{protocol::Key{session, event}});
    }

private:
    int fd_;
    platform::pipe::FdStream stream_;
};

// The member of a reply's only variant, or null when it is another one.
inline nlohmann::json variant(const std::optional<nlohmann::json>& reply, const std::string& name) {
    if (!reply || !reply->is_object() || !reply->contains(name)) return nullptr;
    return (*reply)[name];
}

// Types the letters and a Space; the text committed, or "" when there was none.
inline std::string type_and_commit(Client& client, std::uint64_t session, std::u32string_view letters) {
    for (char32_t c : letters) {
        if (!variant(client.key(session, c), "KeyResult").is_object()) return "";
    }
    auto committed = variant(client.key(session, U' '), "KeyResult");
    if (!committed.is_object() || !committed["commit"].is_string()) return "";
    return committed["commit"].get<std::string>();
}

// Waits (within `wait`) until the file holds `text`.
inline bool file_gets(const fs::path& path, std::string_view text, std::chrono::milliseconds wait) {
    return testing::eventually([&] { return testing::read_text(path).find(text) != std::string::npos; }, wait);
}

// Polls the engine until its log says the configuration was reloaded;
// false at `until` or when a poll goes unanswered.
inline bool wait_for_reload(Client& client, const Home& home, std::chrono::steady_clock::time_point until) {
    while (std::chrono::steady_clock::now() < until) {
        if (home.log_text().find("配置已热加载") != std::string::npos) return true;
        if (!variant(client.ask(ClientMessage{protocol::Poll{1}}), "Update").is_object()) return false;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// Whether the data build has made the full installation data in this
// checkout; tests of the real dictionaries skip without it.
inline bool have_installation_data() {
    std::error_code ec;
    return fs::is_regular_file(fs::path(VELTRANA_SOURCE_DIR) / "data" / "generated" / "dict.vt", ec);
}

// The line a fatal signal left in the engine's log, or "" when there is none.
inline std::string fatal_signal_line(const std::string& log) {
    const std::size_t at = log.find("Server process stopped by a fatal signal pid=");
    if (at == std::string::npos) return "";
    return log.substr(at, log.find('\n', at) - at);
}

inline std::size_t shown_candidates(const nlohmann::json& body) {
    if (!body.is_object() || !body.contains("frame")) return 0;
    return body["frame"]["candidates"]["items"].size();
}

}  // namespace veltrana::server::test_support
