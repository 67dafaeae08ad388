/*
 * Tests the decision whether to start the server, the throttle and lock that limit attempts, and
 * the launcher that really starts a process. launch_server asks the throttle first, then goes
 * through the launcher's checks in order, and only then starts the program. The rules run against
 * FakeLauncher, which records its calls, while the lock and process tests use PosixLauncher with
 * files in a scratch folder. A refusal is logged with its reason; a skip is silent.
 */
#include "launch/launch.hpp"
#include "launch/posix_launcher.hpp"

#include "../support/fake_launcher.hpp"

#include "veltrana-testing/scratch.hpp"
#include "veltrana-testing/wait.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <cerrno>
#include <csignal>

#include <sys/stat.h>
#include <sys/wait.h>

namespace veltrana::tsf::launch {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using veltrana::testing::ScratchDir;

using tsf::testing::FakeLauncher;

struct Attempt {
    LaunchOutcome outcome;
    std::vector<std::string> log;
};

// Each line is copied into a string as it comes, because the callback only gets a view of the
// text. The caller owns the launcher and throttle, so it decides what carries over between
// attempts.
Attempt attempt(FakeLauncher& launcher, LaunchThrottle& throttle, base::clock::SteadyTime now) {
    Attempt result;
    result.outcome = launch_server(launcher, throttle, now, [&](std::string_view line) { result.log.emplace_back(line); });
    return result;
}

// Each row spoils one condition through set and leaves the rest at the fake's defaults. As the
// launcher records its calls, the count tells which check ended the attempt: 1 for the host, 2 for
// the installer, 3 for the path, 4 for the guard and 5 for the start.
struct RuleCase {
    const char* name;
    void (*set)(FakeLauncher&);
    LaunchOutcome outcome;
    std::vector<std::string> log;
    std::size_t calls;  // how far the checks went
};

TEST(LaunchRules, EachCheckInOrder) {
    const std::vector<RuleCase> cases = {
        {"all clear", [](FakeLauncher&) {}, LaunchOutcome::Requested, {"已请求启动 veltrana-server"}, 5},
        {"elevated or low host", [](FakeLauncher& l) { l.ordinary = false; }, LaunchOutcome::Refused,
         {"宿主进程不是普通桌面应用（完整性级别非 Medium），不拉起 Server"}, 1},
        {"installer running", [](FakeLauncher& l) { l.installer = true; }, LaunchOutcome::Refused,
         {"安装程序正在运行，不拉起 Server"}, 2},
        {"no path", [](FakeLauncher& l) { l.path.reset(); }, LaunchOutcome::Refused,
         {"找不到与 DLL 同目录的 veltrana-server.exe，不拉起"}, 3},
        {"another host launching", [](FakeLauncher& l) { l.guard_free = false; }, LaunchOutcome::Skipped, {}, 4},
        {"start fails", [](FakeLauncher& l) { l.start_result = 2; }, LaunchOutcome::Refused,
         {"启动 veltrana-server 失败，返回值 2"}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLauncher launcher;
        c.set(launcher);
        // A new throttle for each row, since a shared one would skip all rows after the first at
        // this same instant.
        LaunchThrottle throttle;
        const Attempt result = attempt(launcher, throttle, base::clock::SteadyTime{});
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.log, c.log);
        EXPECT_EQ(launcher.calls.size(), c.calls);
        if (c.calls == 5) {
            EXPECT_EQ(launcher.calls.back(), "start /opt/veltrana/veltrana-server");
        }
    }
}

TEST(LaunchThrottle, OneAttemptInFiveWholeSeconds) {
    // Offsets from the first attempt, in milliseconds, and whether each
    // call gets past the throttle; refused attempts count as attempts.
    struct Step {
        std::int64_t at_ms;
        bool passes;
    };
    // The window runs from the last attempt that passed. 4'999 is skipped and 5'000 passes, so
    // skipped calls do not extend the wait; 9'999 is then 4'999 after that pass and is skipped
    // again.
    const std::vector<Step> steps = {
        {0, true}, {1, false}, {4'000, false}, {4'999, false}, {5'000, true}, {9'999, false}, {10'000, true},
        {60'000, true},
    };
    for (bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused attempts" : "requested attempts");
        base::clock::ManualClock clock;
        LaunchThrottle throttle;
        std::int64_t now_ms = 0;
        for (const auto& step : steps) {
            SCOPED_TRACE(step.at_ms);
            clock.advance(std::chrono::milliseconds(step.at_ms - now_ms));
            now_ms = step.at_ms;
            // The launcher is new at each step, so an empty call list below speaks for this step
            // alone. The throttle lives on across the steps.
            FakeLauncher launcher;
            launcher.ordinary = !refused;
            const Attempt result = attempt(launcher, throttle, clock.steady_now());
            if (step.passes) {
                EXPECT_EQ(result.outcome, refused ? LaunchOutcome::Refused : LaunchOutcome::Requested);
                EXPECT_EQ(result.log.size(), 1u);
            } else {
                // Skipped before any check and without a line.
                EXPECT_EQ(result.outcome, LaunchOutcome::Skipped);
                EXPECT_TRUE(result.log.empty());
                EXPECT_TRUE(launcher.calls.empty());
            }
        }
    }
}

TEST(LaunchThrottle, OneOfManyThreadsPasses) {
    LaunchThrottle throttle;
    std::atomic<int> passed{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            // All eight threads bring the same instant. Testing the last attempt and recording the
            // new one must therefore be a single atomic step, or two threads could both pass.
            if (throttle.pass(base::clock::SteadyTime{})) passed.fetch_add(1);
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(passed.load(), 1);
}

TEST(LaunchGuard, ExcludesASecondLauncher) {
    ScratchDir dir;
    const fs::path lock = dir / "VeltranaServerLaunch-1.lock";
    PosixLauncher first(lock);
    PosixLauncher second(lock);
    {
        // The guard is held as long as this object lives, and a null result means that someone
        // else has it. The inner scope ends the hold before the last check.
        auto held = first.lock_launch();
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(second.lock_launch(), nullptr);
        EXPECT_EQ(first.lock_launch(), nullptr);  // a second open is a second holder too
    }
    // Released with its holder; the file stays for the next.
    EXPECT_TRUE(fs::exists(lock));
    EXPECT_NE(second.lock_launch(), nullptr);
}

TEST(LaunchGuard, HeldGuardSkipsTheLaunchSilently) {
    ScratchDir dir;
    const fs::path lock = dir / "launch.lock";
    PosixLauncher other(lock);
    auto held = other.lock_launch();
    ASSERT_NE(held, nullptr);
    PosixLauncher launcher(lock, dir / "veltrana-server");
    // Without ordinary rights the launch would be refused at the first check, with a log line, and
    // would not get as far as the guard.
    if (!launcher.ordinary_host()) GTEST_SKIP() << "the tests run with borrowed rights";
    LaunchThrottle throttle;
    std::vector<std::string> log;
    const auto outcome = launch_server(launcher, throttle, base::clock::SteadyTime{},
                                       [&](std::string_view line) { log.emplace_back(line); });
    EXPECT_EQ(outcome, LaunchOutcome::Skipped);
    EXPECT_TRUE(log.empty());
    // -1 means that no child was started.
    EXPECT_EQ(launcher.last_child(), -1);
}

TEST(LaunchGuard, UnusableLockFileSkips) {
    ScratchDir dir;
    PosixLauncher launcher(dir / "missing-folder" / "launch.lock");
    // The folder for the lock file is not created. An unusable lock gives null just like a held
    // one, which launch_server turns into a silent skip.
    EXPECT_EQ(launcher.lock_launch(), nullptr);
}

TEST(PosixLauncher, StartsTheProgramInItsOwnFolder) {
    ScratchDir dir;
    const fs::path folder = dir / "bin";
    const fs::path server = folder / "veltrana-server";
    // The script writes to a relative path, so the file lands in bin only if the launcher made
    // that the working directory.
    veltrana::testing::write_text(server, "#!/bin/sh\npwd > started\n");
    ASSERT_EQ(::chmod(server.c_str(), 0700), 0);

    PosixLauncher launcher(dir / "launch.lock", server);
    if (!launcher.ordinary_host()) GTEST_SKIP() << "the tests run with borrowed rights";
    LaunchThrottle throttle;
    std::vector<std::string> log;
    EXPECT_EQ(launch_server(launcher, throttle, base::clock::SteadyTime{},
                            [&](std::string_view line) { log.emplace_back(line); }),
              LaunchOutcome::Requested);
    EXPECT_EQ(log, std::vector<std::string>{"已请求启动 veltrana-server"});
    // Must stop here if there is no child: waitpid with -1 would wait for any child of the test
    // process.
    ASSERT_GT(launcher.last_child(), 0);
    int status = 0;
    // Waiting also makes sure that the script has finished before its output is read, and leaves
    // no zombie behind.
    ASSERT_EQ(::waitpid(launcher.last_child(), &status, 0), launcher.last_child());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(veltrana::testing::read_text(folder / "started"), fs::canonical(folder).string() + "\n");
}

// An engine that ends while the host runs on is collected at the next
// look, not only at the next start; a running one is left alone.
TEST(PosixLauncher, CollectsAnEngineThatHasEnded) {
    ScratchDir dir;
    const fs::path server = dir / "veltrana-server";
    // exec replaces the shell with sleep, so the recorded pid is the sleeping process itself and
    // killing it leaves nothing running.
    veltrana::testing::write_text(server, "#!/bin/sh\nexec sleep 60\n");
    ASSERT_EQ(::chmod(server.c_str(), 0700), 0);
    PosixLauncher launcher(dir / "launch.lock", server);
    if (!launcher.ordinary_host()) GTEST_SKIP() << "the tests run with borrowed rights";
    ASSERT_EQ(launcher.start(server), 0);
    const pid_t child = launcher.last_child();
    ASSERT_GT(child, 0);
    // Killed and collected however the test ends, unless collected above.
    struct Cleanup {
        const PosixLauncher& launcher;
        ~Cleanup() {
            // The check for a positive pid matters, since kill with -1 would signal every process
            // the user may signal. It also covers the normal end of the test, where the child has
            // been collected and its number may be in use again.
            if (const pid_t pid = launcher.last_child(); pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } cleanup{launcher};

    launcher.collect_ended();
    EXPECT_EQ(launcher.last_child(), child);
    // Signal 0 sends nothing and only asks whether the pid exists. It succeeds for a zombie too,
    // so it fails only if the child was really collected.
    EXPECT_EQ(::kill(child, 0), 0) << "a running engine was collected";

    ASSERT_EQ(::kill(child, SIGKILL), 0);
    // A killed child does not end at once. The test waits until /proc shows state Z after the
    // program name in brackets; collecting earlier could find it still running.
    const fs::path stat = fs::path("/proc") / std::to_string(child) / "stat";
    ASSERT_TRUE(veltrana::testing::eventually(
        [&] { return veltrana::testing::read_text(stat).find(") Z ") != std::string::npos; }, 10s));
    launcher.collect_ended();
    EXPECT_EQ(launcher.last_child(), -1);
    errno = 0;
    // ECHILD proves that the launcher has already reaped the child. A zombie left behind would
    // make this call return its pid instead.
    EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD) << "the ended engine is still a zombie";
}

// The path is handed over although no such file exists, so the failure comes from the start
// itself. The 2 in the message is ENOENT, the system's error for a missing file.
TEST(PosixLauncher, MissingProgramIsRefusedWithItsError) {
    ScratchDir dir;
    PosixLauncher launcher(dir / "launch.lock", dir / "veltrana-server");
    if (!launcher.ordinary_host()) GTEST_SKIP() << "the tests run with borrowed rights";
    LaunchThrottle throttle;
    std::vector<std::string> log;
    EXPECT_EQ(launch_server(launcher, throttle, base::clock::SteadyTime{},
                            [&](std::string_view line) { log.emplace_back(line); }),
              LaunchOutcome::Refused);
    EXPECT_EQ(log, std::vector<std::string>{"启动 veltrana-server 失败，返回值 2"});
}

TEST(ServerPath, NextToTheTextServiceModule) {
    // The path is worked out from a folder alone; the test asks that the folder exists, not the
    // program in it.
    const auto path = server_path();
    ASSERT_TRUE(path.has_value());
    EXPECT_TRUE(path->is_absolute());
    EXPECT_EQ(path->filename(), "veltrana-server");
    EXPECT_TRUE(fs::is_directory(path->parent_path()));
}

}  // namespace
}  // namespace veltrana::tsf::launch
