// veltrana-host in a real terminal: a private tmux server runs it, the test
// types into the pane and reads the screen back. The engine is started by
// the text service's own launch rules, from beside the program.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "../../../windows/tsf/tests/support/engine_process.hpp"

namespace veltrana::host_app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tsf::testing::EngineHome;
using tsf::testing::engine_patience;

std::optional<fs::path> find_program(std::string_view name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    std::string_view rest(path);
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const fs::path candidate = fs::path(std::string(rest.substr(0, colon))) / std::string(name);
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

struct Output {
    int status = -1;
    std::string text;
};

// Runs a program (no shell) and collects its standard output and error.
Output run(const std::vector<std::string>& args) {
    int out[2];
    if (::pipe(out) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    Output result;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        result.text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

class Tmux {
public:
    explicit Tmux(fs::path program) : program_(std::move(program)), socket_("veltrana-test-" + std::to_string(::getpid())) {}
    ~Tmux() { (void)tmux({"kill-server"}); }

    Output tmux(std::vector<std::string> args) const {
        args.insert(args.begin(), {program_.string(), "-L", socket_, "-f", "/dev/null"});
        return run(args);
    }
    std::string screen() const { return tmux({"capture-pane", "-p", "-t", "host"}).text; }
    // Waits until the screen holds `text`.
    bool wait_for(std::string_view text, std::chrono::seconds patience) const {
        const auto until = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < until) {
            if (screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

private:
    fs::path program_;
    std::string socket_;
};

// Starts veltrana-host in a pane of `tmux`. A shell around it keeps the
// pane (and what the program left on it) after the program ends, and
// reports how it ended and whether the terminal is back in its line mode.
void start_host(const Tmux& tmux, const EngineHome& home) {
    std::string line = "/usr/bin/env";
    for (auto& e : home.env_arguments()) line += " '" + e + "'";
    line += " TERM=xterm-256color '" + std::string(VELTRANA_HOST_BIN) + "'; echo \"exit status $?\"; " +
            "stty -a | tr ' ;' '\\n\\n' | grep -x -e icanon -e -icanon; sleep 600";
    ASSERT_EQ(tmux.tmux({"new-session", "-d", "-s", "host", "-x", "100", "-y", "20", "/bin/sh", "-c", line}).status, 0);
    ASSERT_TRUE(tmux.wait_for("Ctrl+C or Ctrl+D: quit", engine_patience)) << tmux.screen();
}

// Waits for the engine the program started and kills it when the test ends
// (it is not the test's child: its starter reaps it).
struct LaunchedEngine {
    std::optional<pid_t> pid;
    LaunchedEngine() {
        const auto until = std::chrono::steady_clock::now() + engine_patience;
        while (!(pid = tsf::testing::serving_pid()) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(50ms);
        }
    }
    ~LaunchedEngine() {
        if (pid) ::kill(*pid, SIGKILL);
    }
};

// The program running in a private tmux server on a fresh user folder, with
// the engine its text service started serving.
class RunningHost : public ::testing::Test {
protected:
    void SetUp() override {
        const auto tmux_program = find_program("tmux");
        if (!tmux_program) GTEST_SKIP() << "tmux is not installed";
        // A private server, even when the tests run inside a tmux session.
        home_.env.set("TMUX", std::nullopt);
        tmux_.emplace(*tmux_program);
        ASSERT_NO_FATAL_FAILURE(start_host(*tmux_, home_));
        // The text service started the engine; typing waits for it to serve.
        engine_.emplace();
        ASSERT_TRUE(engine_->pid) << "the engine was not started";
    }

    const Tmux& tmux() const { return *tmux_; }

private:
    EngineHome home_;
    std::optional<Tmux> tmux_;
    std::optional<LaunchedEngine> engine_;
};

TEST_F(RunningHost, TypesPinyinThroughTheEngine) {
    const Tmux& tmux = this->tmux();
    ASSERT_EQ(tmux.tmux({"send-keys", "-t", "host", "zhongguo", " "}).status, 0);
    ASSERT_TRUE(tmux.wait_for("> 中国", 30s)) << tmux.screen();

    // Ctrl+C ends the program, which leaves what was typed on the terminal.
    ASSERT_EQ(tmux.tmux({"send-keys", "-t", "host", "C-c"}).status, 0);
    ASSERT_TRUE(tmux.wait_for("exit status 0", engine_patience)) << tmux.screen();
    const std::string after = tmux.screen();
    EXPECT_TRUE(after.starts_with("中国\nexit status 0\nicanon\n")) << after;
    EXPECT_EQ(after.find("Ctrl+C or Ctrl+D: quit"), std::string::npos) << after;
}

TEST_F(RunningHost, ATerminationSignalRestoresTheTerminal) {
    const Tmux& tmux = this->tmux();
    ASSERT_EQ(tmux.tmux({"send-keys", "-t", "host", "ni"}).status, 0);
    ASSERT_TRUE(tmux.wait_for("> ni", 30s)) << tmux.screen();

    // The shell's child is the program.
    const std::string shell = tmux.tmux({"display-message", "-p", "-t", "host", "#{pane_pid}"}).text;
    const std::string children = veltrana::testing::read_text(
        fs::path("/proc") / shell.substr(0, shell.find('\n')) / "task" / shell.substr(0, shell.find('\n')) / "children");
    const pid_t program = static_cast<pid_t>(std::stol(children));
    ASSERT_GT(program, 0);
    ASSERT_EQ(::kill(program, SIGTERM), 0);
    ASSERT_TRUE(tmux.wait_for("exit status 143", engine_patience)) << tmux.screen();
    EXPECT_TRUE(tmux.wait_for("\nicanon\n", 10s)) << tmux.screen();
}

TEST(TerminalHost, RefusesWhatIsNotATerminal) {
    const auto result = run({VELTRANA_HOST_BIN});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.text, "veltrana-host: standard input and output must be a terminal\n");
    const auto help = run({VELTRANA_HOST_BIN, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.text.find("Ctrl+Space or F2"), std::string::npos) << help.text;
}

}  // namespace
}  // namespace veltrana::host_app
