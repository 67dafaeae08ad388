// The engine process as a text service meets it: the real veltrana-server
// program with the installation's data (data/generated when present, else
// the sample dictionary), fresh user folders and its own runtime folder,
// spoken to over its socket.
//
// Keys: one iteration types a twelve-letter composition, a Key frame per
// letter, each waiting for its KeyResult, then ends it with a Commit (not
// timed). The counters are the median and the 99th percentile of the single
// key round trips. Memory: the resident size of the idle engine, after
// start-up and before any key, read from /proc.

#include "veltrana-platform/pipe/client_message.hpp"
#include "veltrana-platform/pipe/frame.hpp"
#include "veltrana-platform/pipe/identity.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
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

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace identity = veltrana::platform::pipe::identity;
namespace protocol = veltrana::platform::pipe::protocol;
namespace pipe = veltrana::platform::pipe;
using protocol::ClientMessage;

constexpr std::string_view composition = "womenxuexile";

int connect_to(const fs::path& path) {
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

// One engine process for every benchmark of the run; stopped at exit.
class Engine {
public:
    static Engine& instance() {
        static Engine engine;
        return engine;
    }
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
    Engine() {
        std::string pattern = (fs::temp_directory_path() / "vt-bench-server-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            problem_ = "cannot make a temporary folder";
            return;
        }
        home_ = pattern;
        const fs::path runtime = home_ / "run";
        std::vector<std::string> env =
            veltrana::platform::user_dirs::private_environment(home_, fs::path(VELTRANA_SOURCE_DIR));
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

ClientMessage key(char c) {
    protocol::KeyEvent event;
    event.virtual_key = static_cast<std::uint32_t>(c - 'a' + 0x41);
    event.character = static_cast<char32_t>(c);
    return ClientMessage{protocol::Key{1, event}};
}

// VmRSS of the process in kB; 0 when it cannot be read.
double rss_kb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) return std::strtod(line.c_str() + 6, nullptr);
    }
    return 0;
}

void BM_IdleEngineMemory(benchmark::State& state) {
    Engine& engine = Engine::instance();
    if (!engine.ready()) {
        state.SkipWithError(engine.problem().c_str());
        return;
    }
    double kb = 0;
    for (auto _ : state) {
        kb = rss_kb(engine.pid());
        benchmark::DoNotOptimize(kb);
    }
    state.counters["rss_mb"] = kb / 1024.0;
}
// Registered first, so that it runs while nothing has been typed yet.
BENCHMARK(BM_IdleEngineMemory)->Iterations(1);

void BM_KeyRoundTrip12(benchmark::State& state) {
    Engine& engine = Engine::instance();
    if (!engine.ready()) {
        state.SkipWithError(engine.problem().c_str());
        return;
    }
    std::vector<double> micros;
    for (auto _ : state) {
        for (char c : composition) {
            const auto start = std::chrono::steady_clock::now();
            if (!engine.ask(key(c))) {
                state.SkipWithError("a key got no reply");
                return;
            }
            micros.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
        state.PauseTiming();
        (void)engine.ask(ClientMessage{protocol::Commit{1}});
        state.ResumeTiming();
    }
    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) { return micros[std::min(micros.size() - 1, static_cast<std::size_t>(q * micros.size()))]; };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["keys"] = static_cast<double>(micros.size());
}
BENCHMARK(BM_KeyRoundTrip12)->Unit(benchmark::kMicrosecond);

}  // namespace
