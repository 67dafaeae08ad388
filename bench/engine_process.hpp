#pragma once
// The real veltrana-server program for the benchmarks that time it as a
// text service meets it: fresh user folders and runtime folder, the
// installation's data (data/generated when present, else the sample
// dictionary), one session opened over its socket. Stopped, and its folders
// removed, with the object.

#include "veltrana-platform/pipe/client_message.hpp"
#include "veltrana-platform/pipe/frame.hpp"
#include "veltrana-platform/pipe/identity.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench_engine {

namespace fs = std::filesystem;
namespace identity = veltrana::platform::pipe::identity;
namespace protocol = veltrana::platform::pipe::protocol;
namespace pipe = veltrana::platform::pipe;
using protocol::ClientMessage;

inline int connect_to(const fs::path& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class Engine {
public:
    // `extra_environment`: added to the private one (a DISPLAY, say).
    explicit Engine(const std::vector<std::string>& extra_environment = {}) { start(extra_environment); }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    bool ready() const { return fd_ >= 0; }
    const std::string& problem() const { return problem_; }
    pid_t pid() const { return pid_; }
    pipe::FdStream& stream() { return *stream_; }

    ~Engine() {
        if (fd_ >= 0) ::close(fd_);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        if (!home_.empty()) fs::remove_all(home_, ignored);
    }

private:
    void start(const std::vector<std::string>& extra_environment) {
        std::string pattern = (fs::temp_directory_path() / "vt-bench-server-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            problem_ = "cannot make a temporary folder";
            return;
        }
        home_ = pattern;
        const fs::path runtime = home_ / "run";
        std::vector<std::string> env =
            veltrana::platform::user_dirs::private_environment(home_, fs::path(VELTRANA_SOURCE_DIR));
        env.insert(env.end(), extra_environment.begin(), extra_environment.end());
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = VELTRANA_SERVER_BIN;
        char* argv[] = {program.data(), nullptr};
        if (::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
            pid_ = -1;
            problem_ = "cannot start " + program;
            return;
        }

        auto name = identity::pipe_name(identity::sid_from_uid(static_cast<std::uint32_t>(::getuid())));
        if (!name) {
            problem_ = "no pipe name";
            return;
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (std::chrono::steady_clock::now() < until) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                problem_ = "the engine ended during start-up";
                return;
            }
            fd_ = connect_to(runtime / *name);
            if (fd_ >= 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (fd_ < 0) {
            problem_ = "the engine did not come up";
            return;
        }
        stream_.emplace(fd_);
        if (!ask(ClientMessage{protocol::OpenSession{1, std::string("bench.exe"), protocol::protocol_version}})) {
            ::close(fd_);
            fd_ = -1;
            problem_ = "no answer to OpenSession";
        }
    }

public:
    // Sends one request and waits for its reply; false when none came.
    bool ask(const ClientMessage& message) {
        if (!pipe::write_frame(*stream_, message)) return false;
        auto body = pipe::read_frame_body(*stream_);
        return body && *body;
    }

private:
    fs::path home_;
    pid_t pid_ = -1;
    int fd_ = -1;
    std::optional<pipe::FdStream> stream_;
    std::string problem_;
};

inline ClientMessage key(char c) {
    protocol::KeyEvent event;
    event.virtual_key = static_cast<std::uint32_t>(c - 'a' + 0x41);
    event.character = static_cast<char32_t>(c);
    return ClientMessage{protocol::Key{1, event}};
}

}  // namespace bench_engine
