// veltrana-host in a real terminal: a private tmux server runs it, the test
// types into the pane and reads the screen back. The engine is started by
// the text service's own launch rules, from beside the program.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../../../windows/tsf/tests/support/engine_process.hpp"
#include "launch/launch.hpp"
#include "pipe/pipe.hpp"
#include "veltrana-testing/process.hpp"
#include "veltrana-testing/wait.hpp"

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

// Runs a program (no shell) and collects its standard output and error,
// with no terminal on any side, wherever the tests run.
testing::ProgramOutput run(const std::vector<std::string>& args) {
    return testing::run_program(args, {.with_errors = true, .no_input = true});
}

class Tmux {
public:
    explicit Tmux(fs::path program) : program_(std::move(program)), socket_("veltrana-test-" + std::to_string(::getpid())) {}
    ~Tmux() { (void)tmux({"kill-server"}); }

    testing::ProgramOutput tmux(std::vector<std::string> args) const {
        args.insert(args.begin(), {program_.string(), "-L", socket_, "-f", "/dev/null"});
        return run(args);
    }
    std::string screen() const { return tmux({"capture-pane", "-p", "-t", "host"}).text; }
    // The screen with its attributes as escape sequences.
    std::string styled_screen() const { return tmux({"capture-pane", "-p", "-e", "-t", "host"}).text; }
    // Waits until `holds` says yes of the screen.
    template <class Pred>
    bool wait_until(Pred holds, std::chrono::milliseconds patience) const {
        return veltrana::testing::eventually(holds, patience);
    }
    // Waits until the screen holds `text`.
    bool wait_for(std::string_view text, std::chrono::milliseconds patience) const {
        return wait_until([&] { return screen().find(text) != std::string::npos; }, patience);
    }
    bool send(std::string_view keys) const { return tmux({"send-keys", "-t", "host", "-l", std::string(keys)}).status == 0; }

private:
    fs::path program_;
    std::string socket_;
};

// Starts veltrana-host in a pane of `tmux`. A shell around it keeps the
// pane (and what the program left on it) after the program ends, and
// reports how it ended and whether the terminal is back in its line mode.
void start_host(const Tmux& tmux, const EngineHome& home, std::string_view launcher = {},
                const std::vector<std::string>& environment = {}) {
    std::string line = launcher.empty() ? "/usr/bin/env" : std::string(launcher) + " /usr/bin/env";
    for (auto& e : home.env_arguments()) line += " '" + e + "'";
    for (auto& e : environment) line += " '" + e + "'";
    line += " TERM=xterm-256color '" + std::string(VELTRANA_HOST_BIN) + "'; echo \"exit status $?\"; " +
            "stty -a | tr ' ;' '\\n\\n' | grep -x -e icanon -e -icanon; sleep 600";
    ASSERT_EQ(tmux.tmux({"new-session", "-d", "-s", "host", "-x", "100", "-y", "20", "/bin/sh", "-c", line}).status, 0);
    ASSERT_TRUE(tmux.wait_for("Ctrl+C or Ctrl+D: quit", engine_patience)) << tmux.screen();
}

// Whether `pid` has ended: gone, or a zombie its parent has not collected.
bool has_ended(pid_t pid) {
    const std::string stat = veltrana::testing::read_text(fs::path("/proc") / std::to_string(pid) / "stat");
    const auto close = stat.rfind(')');
    return stat.empty() || (close != std::string::npos && stat.compare(close, 4, ") Z ") == 0);
}

// Whether `pid` still runs `program` (and is not another process that took
// its number since).
bool runs(pid_t pid, const fs::path& program) {
    std::error_code missing;
    return fs::read_symlink(fs::path("/proc") / std::to_string(pid) / "exe", missing) == fs::canonical(program, missing);
}

// The program: the descendant of the pane's shell that runs it; -1 when
// none runs.
pid_t host_pid(const Tmux& tmux) {
    std::error_code ec;
    const fs::path program = fs::canonical(VELTRANA_HOST_BIN, ec);
    const std::string shell = tmux.tmux({"display-message", "-p", "-t", "host", "#{pane_pid}"}).text;
    std::vector<std::string> pids{shell.substr(0, shell.find('\n'))};
    for (std::size_t i = 0; i < pids.size() && i < 16; ++i) {
        std::error_code missing;
        if (fs::read_symlink(fs::path("/proc") / pids[i] / "exe", missing) == program) return std::stoi(pids[i]);
        std::istringstream children(
            veltrana::testing::read_text(fs::path("/proc") / pids[i] / "task" / pids[i] / "children"));
        for (std::string child; children >> child;) pids.push_back(child);
    }
    return -1;
}

// Ends the program running in `tmux` while its terminal is still there:
// ending on a hang-up, its leak check at exit could be left stopping the
// world for ever (see HostWithoutTerminal). Then the terminal goes, and a
// program still there is killed outright: all in a bounded time, however
// the test went.
void end_host(std::optional<Tmux>& tmux) {
    const fs::path program = VELTRANA_HOST_BIN;
    const pid_t host = tmux ? host_pid(*tmux) : -1;
    if (host > 0 && tmux && runs(host, program) && !has_ended(host)) {
        ::kill(host, SIGTERM);
        EXPECT_TRUE(veltrana::testing::eventually([&] { return has_ended(host); }, 10s))
            << "the program did not end on SIGTERM";
    }
    tmux.reset();
    if (host > 0 && runs(host, program) && !has_ended(host)) ::kill(host, SIGKILL);
}

// Kills every engine of `home`: the engine programs whose environment names
// its private runtime folder, which only the program under test starts (none
// is the test's child: their starter reaps them). An engine may still be on
// its way when the program ends, so they are looked for a while.
void kill_engines_of(const EngineHome& home) {
    const std::string marker = "XDG_RUNTIME_DIR=" + home.runtime.string();
    std::error_code ec;
    const fs::path server = fs::canonical(VELTRANA_SERVER_BIN, ec);
    const auto until = std::chrono::steady_clock::now() + 1s;
    while (std::chrono::steady_clock::now() < until) {
        // Processes come and go while the folder is read: no step may throw.
        for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path process = it->path();
            const std::string name = process.filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::error_code missing;
            if (fs::read_symlink(process / "exe", missing) != server) continue;
            const std::string environment = veltrana::testing::read_text(process / "environ");
            for (std::size_t at = 0; at < environment.size();) {
                const auto end = environment.find('\0', at);
                if (std::string_view(environment).substr(at, end - at) == marker) {
                    ::kill(static_cast<pid_t>(std::stol(name)), SIGKILL);
                    break;
                }
                if (end == std::string::npos) break;
                at = end + 1;
            }
        }
        std::this_thread::sleep_for(50ms);
    }
}

// Waits for the engine the program started.
struct LaunchedEngine {
    std::optional<pid_t> pid;
    LaunchedEngine() {
        const auto until = std::chrono::steady_clock::now() + engine_patience;
        while (!(pid = tsf::testing::serving_pid()) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(50ms);
        }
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
        prepare(home_);
        tmux_.emplace(*tmux_program);
        ASSERT_NO_FATAL_FAILURE(start_host(*tmux_, home_, launcher(), host_environment()));
        // The text service started the engine; typing waits for it to serve.
        engine_.emplace();
        ASSERT_TRUE(engine_->pid) << "the engine was not started";
    }

    // The program first, so that it starts no engine while they are killed.
    void TearDown() override {
        end_host(tmux_);
        kill_engines_of(home_);
    }

    // What a fixture sets up in the user folders before the program starts.
    virtual void prepare(const EngineHome&) {}
    // A program the shell runs the host through; none by default.
    virtual std::string launcher() const { return {}; }
    // Variables set for the program (NAME=value) beside the user folders.
    virtual std::vector<std::string> host_environment() const { return {}; }

    const Tmux& tmux() const { return *tmux_; }
    const EngineHome& home() const { return home_; }
    pid_t engine_pid() const { return *engine_->pid; }
    pid_t host_pid() const { return host_app::host_pid(*tmux_); }
    // The text service's log lines so far.
    std::string service_log() const {
        std::string text;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(home_.local / "Veltrana" / "logs", ec)) {
            if (entry.path().filename().string().starts_with("tsf.")) text += veltrana::testing::read_text(entry.path());
        }
        return text;
    }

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
    // The line mode's report is the shell's next line: it may come a moment
    // after the status.
    EXPECT_TRUE(tmux.wait_for("icanon\n", 10s)) << tmux.screen();
    const std::string after = tmux.screen();
    EXPECT_TRUE(after.starts_with("中国\nexit status 0\nicanon\n")) << after;
    EXPECT_EQ(after.find("Ctrl+C or Ctrl+D: quit"), std::string::npos) << after;
}

TEST_F(RunningHost, ATerminationSignalRestoresTheTerminal) {
    const Tmux& tmux = this->tmux();
    ASSERT_EQ(tmux.tmux({"send-keys", "-t", "host", "ni"}).status, 0);
    ASSERT_TRUE(tmux.wait_for("> ni", 30s)) << tmux.screen();

    const pid_t program = host_pid();
    ASSERT_GT(program, 0);
    ASSERT_EQ(::kill(program, SIGTERM), 0);
    ASSERT_TRUE(tmux.wait_for("exit status 143", engine_patience)) << tmux.screen();
    EXPECT_TRUE(tmux.wait_for("\nicanon\n", 10s)) << tmux.screen();
}

// Holds the engine's single-instance lock of `home`'s session while it lives,
// so that every engine started meanwhile ends at once; none when another
// process holds it.
class EngineLock {
public:
    explicit EngineLock(const EngineHome& home) {
        const fs::path path = home.runtime / ("VeltranaServer-" +
                                              std::to_string(platform::pipe::identity::current_session_id()) + ".lock");
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) release();
    }
    ~EngineLock() { release(); }
    EngineLock(const EngineLock&) = delete;
    EngineLock& operator=(const EngineLock&) = delete;

    bool held() const { return fd_ >= 0; }
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// The line being edited, as drawn.
std::string edit_line(const std::string& screen) {
    const auto at = screen.find("\n> ");
    if (at == std::string::npos) return {};
    const auto end = screen.find('\n', at + 1);
    return screen.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

// The cell drawn after "n." on the symbol panel's numbered row; empty when
// no such row is drawn.
std::string panel_cell(const std::string& screen, int n) {
    const auto heading = screen.find("Symbol panel");
    if (heading == std::string::npos) return {};
    const std::string label = " " + std::to_string(n) + ".";
    const auto at = screen.find(label, heading);
    if (at == std::string::npos) return {};
    const auto start = at + label.size();
    const auto end = screen.find_first_of(" \n", start);
    return screen.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The installation's symbol panel catalog beside the sample dictionary.
class HostWithPanel : public RunningHost {
protected:
    void prepare(const EngineHome& home) override {
        const fs::path dicts = home.resources / "data" / "generated" / "dicts";
        fs::create_directories(dicts);
        for (const char* name : {"panel-catalog.tsv", "panel-keywords.tsv"}) {
            fs::copy_file(fs::path(VELTRANA_SOURCE_DIR) / "data" / "generated" / "dicts" / name, dicts / name);
        }
    }
};

// Up on a fresh composition opens the symbol panel: the program draws its
// grid in place of the candidates, and a digit commits the cell drawn under
// it, nothing unseen.
TEST_F(HostWithPanel, TheSymbolPanelIsDrawnAndItsDigitsCommitWhatIsShown) {
    const Tmux& tmux = this->tmux();
    ASSERT_TRUE(tmux.send("ni"));
    ASSERT_TRUE(tmux.wait_for("1.", 30s)) << tmux.screen();
    ASSERT_EQ(tmux.tmux({"send-keys", "-t", "host", "Up"}).status, 0);
    ASSERT_TRUE(tmux.wait_for("Symbol panel", 30s)) << tmux.screen();
    EXPECT_EQ(tmux.screen().find("1.你"), std::string::npos) << tmux.screen();
    // The next group, a full grid.
    ASSERT_EQ(tmux.tmux({"send-keys", "-t", "host", "Tab"}).status, 0);
    std::string second;
    ASSERT_TRUE(tmux.wait_until([&] { return !(second = panel_cell(tmux.screen(), 2)).empty(); }, 30s))
        << tmux.screen();
    // The highlighted cell is drawn in reverse video.
    EXPECT_NE(tmux.styled_screen().find("\x1b[7m"), std::string::npos) << tmux.styled_screen();

    ASSERT_TRUE(tmux.send("2"));
    ASSERT_TRUE(tmux.wait_until([&] { return edit_line(tmux.screen()).find(second) != std::string::npos; }, 30s))
        << "expected " << second << " committed\n" << tmux.screen();
    EXPECT_TRUE(tmux.wait_until([&] { return tmux.screen().find("Symbol panel") == std::string::npos; }, 30s))
        << tmux.screen();
}

// The shortcuts the text service preserves reach it: Ctrl+Alt+T is
// reported by its GUID and goes into no document.
TEST_F(RunningHost, PreservedKeysReachTheTextService) {
    const Tmux& tmux = this->tmux();
    ASSERT_TRUE(tmux.wait_until([&] { return service_log().find("翻译选中文字快捷键已登记为保留键") != std::string::npos; }, 30s))
        << service_log();
    ASSERT_EQ(tmux.tmux({"send-keys", "-t", "host", "C-M-t"}).status, 0);
    EXPECT_TRUE(tmux.wait_until(
        [&] { return service_log().find("保留键命中 guid=5C0A7B12-3D4E-4F60-8A91-2B3C4D5E6F70") != std::string::npos; }, 30s))
        << service_log();
    // Typing goes on as before, and the T went into no document.
    ASSERT_TRUE(tmux.send("zhongguo "));
    ASSERT_TRUE(tmux.wait_for("> 中国", 30s)) << tmux.screen();
    EXPECT_EQ(edit_line(tmux.screen()), "> 中国") << tmux.screen();
}

// F3 opens the language-bar button's menu; a digit, or the arrows and
// Enter, pick an item, Escape closes it.
TEST_F(HostWithPanel, TheButtonMenuOpensWithF3AndItsItemsArePickedByKeys) {
    const Tmux& tmux = this->tmux();
    EXPECT_NE(tmux.screen().find("F3: menu"), std::string::npos) << tmux.screen();
    const auto open_menu = [&] {
        EXPECT_EQ(tmux.tmux({"send-keys", "-t", "host", "F3"}).status, 0);
        EXPECT_TRUE(tmux.wait_for("Menu:", 30s)) << tmux.screen();
        return tmux.screen();
    };
    std::string menu = open_menu();
    for (const char* item : {"1. ✓ 中文", "2.   英文", "全角标点", "悬浮状态条", "符号面板…", "设置…"}) {
        EXPECT_NE(menu.find(item), std::string::npos) << item << "\n" << menu;
    }
    // Escape closes it, picking nothing.
    ASSERT_EQ(tmux.tmux({"send-keys", "-t", "host", "Escape"}).status, 0);
    ASSERT_TRUE(tmux.wait_until([&] { return tmux.screen().find("Menu:") == std::string::npos; }, 30s)) << tmux.screen();
    EXPECT_NE(tmux.screen().find("Chinese"), std::string::npos) << tmux.screen();

    // Full-width punctuation toggles, as the menu then shows.
    menu = open_menu();
    const bool full_width = menu.find("✓ 全角标点") != std::string::npos;
    ASSERT_TRUE(tmux.send("3"));
    ASSERT_TRUE(tmux.wait_until([&] { return tmux.screen().find("Menu:") == std::string::npos; }, 30s)) << tmux.screen();
    EXPECT_TRUE(tmux.wait_until(
        [&] {
            const std::string again = open_menu();
            (void)tmux.tmux({"send-keys", "-t", "host", "Escape"});
            return (again.find("✓ 全角标点") != std::string::npos) != full_width;
        },
        30s))
        << tmux.screen();
    ASSERT_TRUE(tmux.wait_until([&] { return tmux.screen().find("Menu:") == std::string::npos; }, 30s)) << tmux.screen();

    // The symbol panel, reached with the arrows and Enter: Up from the first
    // item wraps to the last, 旧版设置…, and two more Up land on 符号面板….
    open_menu();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(tmux.tmux({"send-keys", "-t", "host", "Up"}).status, 0);
    ASSERT_EQ(tmux.tmux({"send-keys", "-t", "host", "Enter"}).status, 0);
    ASSERT_TRUE(tmux.wait_for("Symbol panel", 30s)) << tmux.screen();
    ASSERT_EQ(tmux.tmux({"send-keys", "-t", "host", "Escape"}).status, 0);
    ASSERT_TRUE(tmux.wait_until([&] { return tmux.screen().find("Symbol panel") == std::string::npos; }, 30s))
        << tmux.screen();

    // 2 picks English.
    open_menu();
    ASSERT_TRUE(tmux.send("2"));
    ASSERT_TRUE(tmux.wait_for("  English  ", 30s)) << tmux.screen();
    EXPECT_EQ(tmux.screen().find("Menu:"), std::string::npos) << tmux.screen();
}

// Pasted text goes in as it is: whole, Chinese included, after what was
// being composed, which ends as it stood.
TEST_F(RunningHost, PastedTextIsInsertedAsItIs) {
    const Tmux& tmux = this->tmux();
    const auto paste = [&](const std::string& text) {
        ASSERT_EQ(tmux.tmux({"set-buffer", "-b", "pasted", text}).status, 0);
        ASSERT_EQ(tmux.tmux({"paste-buffer", "-p", "-d", "-b", "pasted", "-t", "host"}).status, 0);
    };
    ASSERT_NO_FATAL_FAILURE(paste("你好, world"));
    ASSERT_TRUE(tmux.wait_until([&] { return edit_line(tmux.screen()) == "> 你好, world"; }, 30s)) << tmux.screen();

    ASSERT_TRUE(tmux.send("ni"));
    ASSERT_TRUE(tmux.wait_for("> 你好, worldni", 30s)) << tmux.screen();
    ASSERT_NO_FATAL_FAILURE(paste("ABC"));
    ASSERT_TRUE(tmux.wait_until([&] { return edit_line(tmux.screen()) == "> 你好, worldniABC"; }, 30s))
        << tmux.screen();
    EXPECT_EQ(tmux.styled_screen().find("\x1b[4m"), std::string::npos) << tmux.styled_screen();
    // Typing goes on after it through the engine.
    ASSERT_TRUE(tmux.send("zhongguo "));
    ASSERT_TRUE(tmux.wait_for("> 你好, worldniABC中国", 30s)) << tmux.screen();

    // A line break in the paste ends the line.
    ASSERT_NO_FATAL_FAILURE(paste("one\ntwo"));
    ASSERT_TRUE(tmux.wait_until([&] { return edit_line(tmux.screen()) == "> two"; }, 30s)) << tmux.screen();
    EXPECT_NE(tmux.screen().find("  你好, worldniABC中国one\n"), std::string::npos) << tmux.screen();
}

// The terminal's cursor stands where the frame puts the caret inside the
// composition, not always at its end.
TEST_F(RunningHost, TheCaretIsDrawnWhereTheCompositionPutsIt) {
    const Tmux& tmux = this->tmux();
    const auto cursor_x = [&] {
        const std::string x = tmux.tmux({"display-message", "-p", "-t", "host", "#{cursor_x}"}).text;
        return std::stoi(x);
    };
    ASSERT_TRUE(tmux.send("nihao"));
    ASSERT_TRUE(tmux.wait_for("1.", 30s)) << tmux.screen();
    const std::string line = edit_line(tmux.screen());
    // At the end of the composition: after "> " and what is shown.
    ASSERT_TRUE(tmux.wait_until([&] { return cursor_x() == static_cast<int>(line.size()); }, 30s))
        << line << " cursor at " << cursor_x();
    // Home puts it at the composition's start, End back at its end.
    ASSERT_EQ(tmux.tmux({"send-keys", "-t", "host", "Home"}).status, 0);
    EXPECT_TRUE(tmux.wait_until([&] { return cursor_x() == 2; }, 30s)) << tmux.screen() << "cursor at " << cursor_x();
    ASSERT_EQ(tmux.tmux({"send-keys", "-t", "host", "End"}).status, 0);
    EXPECT_TRUE(tmux.wait_until([&] { return cursor_x() == static_cast<int>(line.size()); }, 30s))
        << tmux.screen() << "cursor at " << cursor_x();
}

// The program ends by itself within a bounded wait; failing that, SIGTERM,
// which it must obey as well, and SIGKILL for good.
void expect_ends(const Tmux& tmux, pid_t program) {
    const auto gone = [&] { return has_ended(program); };
    EXPECT_TRUE(tmux.wait_until(gone, 10s)) << "the program still runs";
    if (gone()) return;
    ::kill(program, SIGTERM);
    EXPECT_TRUE(tmux.wait_until(gone, 10s)) << "the program ignores SIGTERM";
    ::kill(program, SIGKILL);
}

// The program ends when its terminal goes away: told so by SIGHUP, or only
// by its input ending (a program in a session of its own gets no SIGHUP).
//
// Here the program runs without its leak check. The check stops every
// thread of the program at its exit (a tracer attaches and waits for the
// stop) with all signals blocked; the hang-up orphans the program's process
// group, whose stopped members the system wakes with SIGCONT, which can
// cancel that stop: the tracer then waits for ever and the program spins at
// full CPU, deaf to SIGTERM. The check still runs wherever the program ends
// with its terminal in place.
class HostWithoutTerminal : public RunningHost, public ::testing::WithParamInterface<const char*> {
protected:
    std::string launcher() const override { return GetParam(); }
    std::vector<std::string> host_environment() const override {
        const char* options = std::getenv("ASAN_OPTIONS");
        // The last setting of an option wins: the others stay as given.
        return {std::string("ASAN_OPTIONS=") + (options != nullptr && *options != '\0' ? std::string(options) + ":" : "") +
                "detect_leaks=0"};
    }
};

TEST_P(HostWithoutTerminal, EndsWhenTheTerminalGoesAway) {
    const Tmux& tmux = this->tmux();
    const pid_t program = host_pid();
    ASSERT_GT(program, 0);
    ASSERT_TRUE(tmux.send("ni"));
    ASSERT_TRUE(tmux.wait_for("> ni", 30s)) << tmux.screen();
    ASSERT_EQ(tmux.tmux({"kill-server"}).status, 0);
    expect_ends(tmux, program);
}

INSTANTIATE_TEST_SUITE_P(Launchers, HostWithoutTerminal, ::testing::Values("", "/usr/bin/setsid"));

// Run as a background job of a shell with job control (SIGTTIN ignored),
// the program cannot read its terminal: every read fails at once. It ends
// instead of trying again and again.
class HostInTheBackground : public RunningHost {
protected:
    std::string launcher() const override { return "/bin/sh -c 'set -m; trap \"\" TTIN TTOU; \"$0\" \"$@\" & wait'"; }
};

TEST_F(HostInTheBackground, EndsWhenItCannotReadItsTerminal) {
    const Tmux& tmux = this->tmux();
    const pid_t program = host_pid();
    ASSERT_GT(program, 0);
    ASSERT_TRUE(tmux.send("ni"));
    expect_ends(tmux, program);
}

// The application the text service names is the terminal the program runs
// in (here tmux), so that the per-program list of English candidates can
// name it.
class HostInAListedTerminal : public RunningHost {
protected:
    void prepare(const EngineHome& home) override {
        fs::create_directories(home.roaming / "Veltrana");
        veltrana::testing::write_text(home.roaming / "Veltrana" / "config.toml",
                                      "[apps]\nenglish_candidates_on = [\"tmux\"]\n");
    }
};

TEST_F(HostInAListedTerminal, EnglishModeOffersCandidatesThere) {
    const Tmux& tmux = this->tmux();
    ASSERT_EQ(tmux.tmux({"send-keys", "-t", "host", "F2"}).status, 0);
    ASSERT_TRUE(tmux.wait_for("  English  ", 30s)) << tmux.screen();
    // Letters typed in English mode before the engine answers are typed as
    // they are: the test types once it is connected.
    ASSERT_TRUE(tmux.wait_for("engine connected", engine_patience)) << tmux.screen() << service_log();
    ASSERT_TRUE(tmux.send("hel"));
    // The letters are composed (underlined), as English candidates need.
    EXPECT_TRUE(tmux.wait_until([&] { return tmux.styled_screen().find("\x1b[4mhel") != std::string::npos; }, 30s))
        << tmux.styled_screen() << service_log();
}

// The engine stopped (SIGSTOP): one deadline is missed, and then the keys go
// to the program at once; once the engine runs again, typing goes through it.
TEST_F(RunningHost, AStoppedEngineLetsKeysThroughAtOnce) {
    const Tmux& tmux = this->tmux();
    ASSERT_TRUE(tmux.send("ni"));
    ASSERT_TRUE(tmux.wait_for("> ni", 30s)) << tmux.screen();

    struct Resume {
        pid_t pid;
        ~Resume() { ::kill(pid, SIGCONT); }
    } resume{engine_pid()};
    ASSERT_TRUE(tsf::testing::stop_process(engine_pid()));

    const std::string letters = "abcdefghijklmnopqrst";
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(tmux.send(letters));
    // Twenty keys must not take twenty deadlines.
    const auto twenty_deadlines = 20 * tsf::pipe::request_deadline;
    ASSERT_TRUE(tmux.wait_for("> ni" + letters, twenty_deadlines)) << tmux.screen();
    EXPECT_LT(std::chrono::steady_clock::now() - before, twenty_deadlines);
    EXPECT_NE(tmux.screen().find("engine not connected"), std::string::npos) << tmux.screen();

    ASSERT_EQ(::kill(engine_pid(), SIGCONT), 0);
    ASSERT_TRUE(tmux.wait_for("engine connected", 30s)) << tmux.screen();
    ASSERT_TRUE(tmux.send("zhongguo "));
    ASSERT_TRUE(tmux.wait_for("> ni" + letters + "中国", 30s)) << tmux.screen();
}

// The engine killed, and the one the program starts cannot come up: keys
// typed meanwhile are held for the grace period and then come out as they
// were typed, in order and without another key; the engine that comes up
// later types what follows.
TEST_F(RunningHost, KeysTypedWhileNoEngineComesUpComeOutInOrder) {
    const Tmux& tmux = this->tmux();
    ASSERT_EQ(::kill(engine_pid(), SIGKILL), 0);
    // Its lock is free once it is gone; taken here, the next engine ends.
    std::optional<EngineLock> lock;
    ASSERT_TRUE(tmux.wait_until([&] { return lock.emplace(home()).held(); }, 10s));
    ASSERT_TRUE(tmux.wait_for("engine not connected", 30s)) << tmux.screen();

    ASSERT_TRUE(tmux.send("ni a"));
    EXPECT_TRUE(tmux.wait_until([&] { return edit_line(tmux.screen()) == "> ni a"; }, 30s)) << tmux.screen();

    lock.reset();
    ASSERT_TRUE(tmux.wait_for("engine connected", engine_patience)) << tmux.screen();
    ASSERT_TRUE(tmux.send("zhongguo "));
    ASSERT_TRUE(tmux.wait_for("> ni a中国", 30s)) << tmux.screen();
}

// The engine killed and started again by the program: keys typed meanwhile
// come out in the order typed, none lost, without waiting for another key:
// through the new engine when it answers within the grace period, else as
// they were typed.
TEST_F(RunningHost, KeysTypedWhileTheEngineRestartsKeepTheirOrder) {
    const Tmux& tmux = this->tmux();
    // The launch rules let one launch through in an interval: once it has
    // passed since the program started the engine, the next starts at once.
    std::this_thread::sleep_for(tsf::launch::launch_interval);
    ASSERT_EQ(::kill(engine_pid(), SIGKILL), 0);
    // The program notices by itself and asks for a new engine.
    ASSERT_TRUE(tmux.wait_for("engine not connected", 30s)) << tmux.screen();

    ASSERT_TRUE(tmux.send("ni a"));
    std::string line;
    const bool settled = tmux.wait_until(
        [&] {
            line = edit_line(tmux.screen());
            return line == "> 你a" || line == "> ni a";
        },
        engine_patience);
    EXPECT_TRUE(settled) << tmux.screen();
}

// The engine killed while something is composed: the composition ends with
// its text left as typed, and what is typed through the next engine goes
// after it instead of over it.
TEST_F(RunningHost, AnEngineKilledMidCompositionLeavesWhatWasTyped) {
    const Tmux& tmux = this->tmux();
    ASSERT_TRUE(tmux.send("ni"));
    ASSERT_TRUE(tmux.wait_for("> ni", 30s)) << tmux.screen();
    ASSERT_NE(tmux.styled_screen().find("\x1b[4mni"), std::string::npos) << tmux.styled_screen();

    ASSERT_EQ(::kill(engine_pid(), SIGKILL), 0);
    const bool ended = tmux.wait_until(
        [&] {
            const std::string styled = tmux.styled_screen();
            return styled.find("\x1b[4m") == std::string::npos && edit_line(tmux.screen()) == "> ni";
        },
        30s);
    ASSERT_TRUE(ended) << tmux.styled_screen();

    ASSERT_TRUE(tmux.wait_for("engine connected", engine_patience)) << tmux.screen();
    ASSERT_TRUE(tmux.send("zhongguo "));
    ASSERT_TRUE(tmux.wait_for("> ni中国", 30s)) << tmux.screen();
}

// The engine cannot start (another one holds its lock and serves nothing):
// the program looks for it once per back-off, asks for a launch as the
// launch rules allow, and logs the failure once, not at every retry.
TEST(TerminalHost, AMissingEngineIsLookedForOncePerBackOff) {
    const auto tmux_program = find_program("tmux");
    if (!tmux_program) GTEST_SKIP() << "tmux is not installed";
    EngineHome home;
    home.env.set("TMUX", std::nullopt);
    EngineLock lock(home);
    ASSERT_TRUE(lock.held());
    // After the program, and before the lock goes, any engine it started.
    struct KillEngines {
        const EngineHome& home;
        ~KillEngines() { kill_engines_of(home); }
    } kill_engines{home};

    std::optional<Tmux> running(std::in_place, *tmux_program);
    struct EndHost {
        std::optional<Tmux>& tmux;
        ~EndHost() { end_host(tmux); }
    } end{running};
    const Tmux& tmux = *running;
    ASSERT_NO_FATAL_FAILURE(start_host(tmux, home));
    const fs::path logs = home.local / "Veltrana" / "logs";
    const auto log_text = [&] {
        std::string text;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(logs, ec)) {
            if (entry.path().filename().string().starts_with("tsf.")) text += veltrana::testing::read_text(entry.path());
        }
        return text;
    };
    const auto count = [](const std::string& text, std::string_view what) {
        std::size_t n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
        return n;
    };
    // Two launches, which the launch rules keep five seconds apart at least.
    ASSERT_TRUE(tmux.wait_until([&] { return count(log_text(), "已请求启动 veltrana-server") >= 2; }, engine_patience))
        << log_text();
    const std::string text = log_text();
    EXPECT_EQ(count(text, "连 Server 失败（veltrana-server 没起？）: "), 1u) << text;
    EXPECT_EQ(count(text, "已连上 Server"), 0u) << text;
}

// Without a terminal the main job checks the installation and types one
// sentence through the text service and the engine, on the installation's
// own data (found beside the programs), and leaves no engine running.
TEST(TerminalHost, TheMainJobWithoutATerminalChecksAndTypesASentence) {
    EngineHome home;
    home.env.set("VELTRANA_RESOURCES", std::nullopt);
    struct KillEngines {
        const EngineHome& home;
        ~KillEngines() { kill_engines_of(home); }
    } kill_engines{home};
    const auto result = run({"/bin/bash", std::string(VELTRANA_SOURCE_DIR) + "/scripts/start",
                             fs::path(VELTRANA_HOST_BIN).parent_path().string()});
    EXPECT_EQ(result.status, 0) << result.text;
    EXPECT_NE(result.text.find("veltrana-server --check: the installation is complete\n"), std::string::npos)
        << result.text;
    EXPECT_NE(result.text.find("typed: woxiangqubeijing \n我想去北京\n"), std::string::npos) << result.text;
    EXPECT_FALSE(tsf::testing::serving_pid()) << "an engine still serves";
}

// Keys typed without a terminal, through the text service and the engine
// that runs.
TEST(TerminalHost, TypesKeysWithoutATerminal) {
    EngineHome home;
    tsf::testing::EngineProcess engine;
    ASSERT_TRUE(engine.wait_ready());
    const auto result = run({VELTRANA_HOST_BIN, "--type", "zhongguo "});
    EXPECT_EQ(result.status, 0) << result.text;
    EXPECT_EQ(result.text, "中国\n");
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
