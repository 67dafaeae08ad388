#pragma once
// The real engine for end-to-end tests: temporary user folders, runtime
// folder and installation (the sample dictionary only), set in this
// process's environment so that the text service and the engine it talks to
// agree on the socket, and the engine program started and killed by the test.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pipe/pipe.hpp"
#include "veltrana-platform/pipe/identity.hpp"
#include "veltrana-testing/scratch.hpp"
#include "veltrana-testing/wait.hpp"

extern char** environ;

namespace veltrana::tsf::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// How long a debug or sanitizer build may take to come up; only reached
// when something is wrong.
inline constexpr auto engine_patience = 60s;

struct EngineHome {
    veltrana::testing::ScratchDir dir;
    fs::path resources = dir / "res";
    fs::path roaming = dir / "roaming";
    fs::path local = dir / "local";
    fs::path runtime = dir / "run";
    veltrana::testing::ScopedEnv env;

    EngineHome() {
        fs::create_directories(resources / "assets" / "sample");
        fs::copy_file(fs::path(VELTRANA_SOURCE_DIR) / "assets" / "sample" / "dict.tsv",
                      resources / "assets" / "sample" / "dict.tsv");
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        env.set("APPDATA", roaming.string())
            .set("LOCALAPPDATA", local.string())
            .set("XDG_RUNTIME_DIR", runtime.string())
            .set("VELTRANA_RESOURCES", resources.string())
            .set("HOME", dir.path().string())
            .set("XDG_CONFIG_HOME", std::nullopt)
            .set("XDG_STATE_HOME", std::nullopt)
            .set("VELTRANA_DICT", std::nullopt)
            .set("VELTRANA_GLOSSARY", std::nullopt)
            .set("VELTRANA_LOG", std::nullopt);
    }

    // The environment as `env VAR=value ...` arguments, for a program
    // started elsewhere (a terminal multiplexer's own server).
    std::vector<std::string> env_arguments() const {
        return {"APPDATA=" + roaming.string(), "LOCALAPPDATA=" + local.string(),
                "XDG_RUNTIME_DIR=" + runtime.string(), "VELTRANA_RESOURCES=" + resources.string(),
                "HOME=" + dir.path().string()};
    }
};

// Kills and reaps a process the test started, if it still runs.
inline void kill_process(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Whether every thread of `pid` is stopped (by a signal or a tracer).
inline bool all_threads_stopped(pid_t pid) {
    std::error_code ec;
    fs::directory_iterator threads(fs::path("/proc") / std::to_string(pid) / "task", ec);
    if (ec) return false;
    for (const auto& thread : threads) {
        std::ifstream file(thread.path() / "stat");
        if (!file) continue;  // the thread has ended
        const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // The state follows the name, which may hold any character.
        const auto name_end = stat.rfind(')');
        if (name_end == std::string::npos || name_end + 2 >= stat.size()) return false;
        const char state = stat[name_end + 2];
        if (state != 'T' && state != 't') return false;
    }
    return true;
}

// SIGSTOP, and the wait until it holds: the signal stops each thread only
// when that thread next runs, so on a busy machine the engine's other
// threads go on answering for a while after kill() has returned.
inline bool stop_process(pid_t pid) {
    if (pid <= 0 || ::kill(pid, SIGSTOP) != 0) return false;
    return veltrana::testing::eventually([&] { return all_threads_stopped(pid); }, engine_patience, 10ms);
}

// The pid of the process serving the engine's socket (SO_PEERCRED of a
// connection to it); none while nothing serves it.
inline std::optional<pid_t> serving_pid() {
    namespace identity = platform::pipe::identity;
    auto sid = identity::current_user_sid();
    if (!sid) return std::nullopt;
    auto path = identity::pipe_socket_path(*sid);
    if (!path) return std::nullopt;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path->c_str(), sizeof address.sun_path - 1);
    std::optional<pid_t> pid;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        ucred peer{};
        socklen_t length = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.pid > 0) pid = peer.pid;
    }
    ::close(fd);
    return pid;
}

// One engine process started by the test (inheriting its environment).
class EngineProcess {
public:
    explicit EngineProcess(const fs::path& program = VELTRANA_SERVER_BIN) : program_(program) {
        std::string path = program.string();
        char* argv[] = {path.data(), nullptr};
        if (::posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
    }
    ~EngineProcess() { kill(); }
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Waits until the engine takes connections as the text service opens
    // them; false when it ended first or never came up.
    bool wait_ready() {
        const auto until = std::chrono::steady_clock::now() + engine_patience;
        while (std::chrono::steady_clock::now() < until) {
            if (pid_ <= 0 || ::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            if (auto channel = pipe::open_pipe(program_)) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // SIGKILL, as a crash: no goodbye on the pipe.
    void kill() {
        kill_process(pid_);
        pid_ = -1;
    }

private:
    fs::path program_;
    pid_t pid_ = -1;
};

}  // namespace veltrana::tsf::testing
