/*
 * Checks three pieces of start-up: the --theme-preview argument, the callbacks that turn UI
 * actions into worker events, and the launcher of the clipboard program. The launcher tests mostly
 * run real children from a shell script, which notes its starts in a file that the test polls. A
 * started child outlives the call, so a test must kill and reap the one still tracked when it
 * ends. Process state comes from /proc, so Linux is needed.
 */
#include "clipboard/clipboard_process.hpp"
#include "startup/server_main.hpp"
#include "startup/theme_preview.hpp"
#include "startup/ui_callbacks.hpp"

#include "veltrana-base/log/capture.hpp"
#include "veltrana-testing/scratch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace veltrana::server::startup {
namespace {

namespace fs = std::filesystem;
using clipboard_process::ClipboardLauncher;
using ::testing::HasSubstr;
using testing::ScratchDir;
using namespace std::chrono_literals;

TEST(ThemePreview, OnlyAsTheFirstArgument) {
    ::testing::internal::CaptureStderr();
    const std::string_view bare[] = {"--theme-preview"};
    EXPECT_EQ(server_main(bare), 2);
    const std::string_view with_folder[] = {"--theme-preview", "/nonexistent/theme"};
    EXPECT_EQ(server_main(with_folder), 1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, HasSubstr(std::string(theme_preview_usage) + "\n"));
    EXPECT_THAT(err, HasSubstr("无法生成预览图：theme could not be loaded: "));
}

TEST(UiCallbacks, EachSendsItsEvent) {
    auto [tx, rx] = base::channel::unbounded<ipc::WorkerEvent>();
    UiCallbacks callbacks = make_ui_callbacks(tx);
    callbacks.status_bar(ui::StatusBarAction{});
    callbacks.candidate_window(ui::CandidateWindowEvent{});
    callbacks.symbol_panel(ui::SymbolPanelEvent{});
    // Variant indexes in order of arrival. The sends ran on this thread, so all three events are
    // queued before the loop and an empty try_recv means the end. Reordering the alternatives of
    // WorkerEvent changes the expected 1, 2, 3.
    std::vector<std::size_t> kinds;
    while (auto event = rx.try_recv()) kinds.push_back(event->value.index());
    EXPECT_EQ(kinds, (std::vector<std::size_t>{1, 2, 3}));
    { auto drop = std::move(rx); }
    callbacks.status_bar(ui::StatusBarAction{});  // dropped, no failure
}

// A stand-in for the clipboard program: notes each start (its arguments and
// its blocked signals) and then either stays or ends at once.
struct FakeProgram {
    ScratchDir dir;
    fs::path program = dir / "veltrana-clipboard";
    fs::path starts = dir / "starts.txt";

    explicit FakeProgram(bool stays) {
        // $# and $1 are the argument count and the first argument. grep reads its own status, with
        // the signal mask inherited from the shell, and tr drops the tab after "SigBlk:". With
        // exec the sleep keeps the shell's pid, so killing the tracked pid leaves no sleep behind.
        testing::write_text(program, "#!/bin/sh\n"
                                     "echo \"$# $1 $(grep SigBlk /proc/self/status | tr -d '\\t')\" >> '" +
                                         starts.string() + "'\n" + (stays ? "exec sleep 60\n" : "exit 0\n"));
        fs::permissions(program, fs::perms::owner_all);
    }
    ClipboardLauncher launcher() const {
        return ClipboardLauncher([p = program]() -> base::Result<fs::path, platform::IoError> { return p; });
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::ifstream in(starts);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    // Waits for the n-th start to be noted.
    bool wait_for_starts(std::size_t n) const {
        // 3000 rounds of 5 ms, so about 15 seconds before giving up. More starts than n also pass,
        // so a caller that needs the exact number must compare lines() itself.
        for (int i = 0; i < 3000; ++i) {
            if (lines().size() >= n) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
};

bool is_zombie(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The state letter follows the command name, which stands in parentheses and may itself hold a
    // ')', hence the search from the end. In "123 (sh) Z 1" close is 7 and text[9] is 'Z'. A pid
    // that is gone gives empty text and so false.
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

// waitpid blocks until the killed process is collected, so the pid must be a child of this process
// that nothing else reaps.
void end_child(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

TEST(ClipboardLauncher, OneRunningChildAtATime) {
    FakeProgram fake(true);
    ClipboardLauncher launcher = fake.launcher();
    // The engine blocks its stop signals; the child must not inherit that.
    sigset_t stop, old;
    // SIGTERM is signal 15, bit 14 of the mask, so a child that inherited the block would note
    // SigBlk:0000000000004000 instead of the zeros expected below.
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &stop, &old);
    launcher.start(true);
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    const auto first = launcher.tracked();
    ASSERT_TRUE(first);
    launcher.start(true);  // still running: nothing new
    EXPECT_EQ(launcher.tracked(), first);
    ASSERT_TRUE(fake.wait_for_starts(1));
    EXPECT_EQ(fake.lines(), (std::vector<std::string>{"1 --managed SigBlk:0000000000000000"}));

    // Off forgets the child, which keeps running; on again starts another.
    launcher.start(false);
    EXPECT_FALSE(launcher.tracked());
    EXPECT_EQ(::kill(*first, 0), 0);
    launcher.start(true);
    const auto second = launcher.tracked();
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *first);
    ASSERT_TRUE(fake.wait_for_starts(2));
    ::kill(*first, SIGKILL);  // reaped by the launcher's own waiter
    end_child(*second);
}

TEST(ClipboardLauncher, AnEndedChildIsStartedAgain) {
    FakeProgram fake(false);
    ClipboardLauncher launcher = fake.launcher();
    launcher.start(true);
    const auto first = launcher.tracked();
    ASSERT_TRUE(first);
    // Reading /proc does not reap, so the child stays a zombie until the next start: ended, but
    // not yet collected by the launcher.
    for (int i = 0; i < 3000 && !is_zombie(*first); ++i) std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(is_zombie(*first));
    launcher.start(true);
    const auto second = launcher.tracked();
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *first);
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(*first)));  // reaped, no zombie left
    ASSERT_TRUE(fake.wait_for_starts(2));
    end_child(*second);
}

TEST(ClipboardLauncher, AMissingProgramIsLoggedOnEveryCall) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    ScratchDir dir;
    ClipboardLauncher launcher(
        [p = dir / "veltrana-clipboard"]() -> base::Result<fs::path, platform::IoError> { return p; });
    launcher.start(true);
    launcher.start(true);
    launcher.start(false);
    EXPECT_FALSE(launcher.tracked());
    const auto lines = capture.lines();
    // One line for each start(true); start(false) adds none.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0], HasSubstr("WARN veltrana_server::clipboard_process: cannot start clipboard process error="));
    EXPECT_THAT(lines[0], HasSubstr("No such file or directory"));

    // The real program's place: beside the running program.
    auto real = clipboard_process::clipboard_program();
    ASSERT_TRUE(real);
    EXPECT_EQ(real->filename(), "veltrana-clipboard");
}

}  // namespace
}  // namespace veltrana::server::startup
