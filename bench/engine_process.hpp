#pragma once
// The real veltrana-server program for the benchmarks: fresh user folders
// under a temporary home, its own runtime folder, an installation folder
// (the source tree unless the caller lays out another), a configuration
// file when given, and a text service's requests over its socket. Stopped
// and its home removed when the object goes.

#include "veltrana-platform/pipe/client_message.hpp"
#include "veltrana-platform/pipe/frame.hpp"
#include "veltrana-platform/pipe/identity.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"
#include "veltrana-testing/unix_socket.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench_support {

namespace fs = std::filesystem;
namespace identity = veltrana::platform::pipe::identity;
namespace protocol = veltrana::platform::pipe::protocol;
namespace pipe = veltrana::platform::pipe;
using protocol::ClientMessage;

using veltrana::testing::connect_to;

struct EngineSetup {
    // config.toml's text; none leaves the defaults.
    std::optional<std::string> config;
    // Lays out files under the home before the start (user folders are
    // home/roaming and home/local, as the private environment has them).
    std::function<void(const fs::path& home)> prepare;
    // The installation folder; the source tree when empty.
    fs::path resources;
    // Added to the private environment (a DISPLAY, say).
    std::vector<std::string> extra_environment;
};

class EngineProcess {
public:
    explicit EngineProcess(const EngineSetup& setup = {}) {
        std::string pattern = (fs::temp_directory_path() / "vt-bench-server-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            problem_ = "cannot make a temporary folder";
            return;
        }
        home_ = pattern;
        if (setup.prepare) setup.prepare(home_);
        if (setup.config) {
            const fs::path config = home_ / "roaming" / "Veltrana" / "config.toml";
            fs::create_directories(config.parent_path());
            std::ofstream(config) << *setup.config;
        }
        const fs::path runtime = home_ / "run";
        const fs::path resources = setup.resources.empty() ? fs::path(VELTRANA_SOURCE_DIR) : setup.resources;
        std::vector<std::string> env = veltrana::platform::user_dirs::private_environment(home_, resources);
        env.insert(env.end(), setup.extra_environment.begin(), setup.extra_environment.end());
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = VELTRANA_SERVER_BIN;
        char* argv[] = {program.data(), nullptr};
        started_ = std::chrono::steady_clock::now();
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
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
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
            return;
        }
        ready_after_ = std::chrono::steady_clock::now() - started_;
    }
    ~EngineProcess() {
        if (fd_ >= 0) ::close(fd_);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        if (!home_.empty()) fs::remove_all(home_, ignored);
    }
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    bool ready() const { return fd_ >= 0; }
    const std::string& problem() const { return problem_; }
    pid_t pid() const { return pid_; }
    const fs::path& home() const { return home_; }
    pipe::FdStream& stream() { return *stream_; }
    // From the spawn to the answer of the first OpenSession.
    std::chrono::steady_clock::duration ready_after() const { return ready_after_; }
    std::chrono::steady_clock::time_point started() const { return started_; }

    // Sends one request and waits for its reply; false when none came.
    bool ask(const ClientMessage& message) {
        if (!pipe::write_frame(*stream_, message)) return false;
        auto body = pipe::read_frame_body(*stream_);
        return body && *body;
    }

    // Everything the engine has logged so far.
    std::string log_text() const {
        std::string text;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(home_ / "local" / "Veltrana" / "logs", ec)) {
            std::ifstream in(entry.path());
            std::stringstream s;
            s << in.rdbuf();
            text += s.str();
        }
        return text;
    }

private:
    fs::path home_;
    pid_t pid_ = -1;
    int fd_ = -1;
    std::optional<pipe::FdStream> stream_;
    std::string problem_;
    std::chrono::steady_clock::time_point started_{};
    std::chrono::steady_clock::duration ready_after_{};
};

inline ClientMessage key(char c) {
    protocol::KeyEvent event;
    event.virtual_key = static_cast<std::uint32_t>(c - 'a' + 0x41);
    event.character = static_cast<char32_t>(c);
    return ClientMessage{protocol::Key{1, event}};
}

// A Key frame per letter, each waiting for its KeyResult and its round
// trip noted in microseconds. False, with the benchmark marked failed,
// when a key got no reply.
inline bool type_keys(benchmark::State& state, EngineProcess& engine, std::string_view letters,
                      std::vector<double>& micros) {
    for (char c : letters) {
        const auto start = std::chrono::steady_clock::now();
        if (!engine.ask(key(c))) {
            state.SkipWithError("a key got no reply");
            return false;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    return true;
}

// One iteration's typing: the keys as type_keys sends them, then a Commit
// (not timed).
inline bool type_and_commit(benchmark::State& state, EngineProcess& engine, std::string_view letters,
                            std::vector<double>& micros) {
    if (!type_keys(state, engine, letters, micros)) return false;
    state.PauseTiming();
    (void)engine.ask(ClientMessage{protocol::Commit{1}});
    state.ResumeTiming();
    return true;
}

// VmRSS of the process in kB; 0 when it cannot be read.
inline double rss_kb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) return std::strtod(line.c_str() + 6, nullptr);
    }
    return 0;
}

}  // namespace bench_support
