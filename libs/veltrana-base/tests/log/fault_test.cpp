/*
 * Makes code fail in the ways that would end a server and checks the error line each failure
 * leaves. Exceptions caught by the guards are checked in this process through the capture.
 * std::terminate and fatal signals kill the process, so they run in death-test children, whose
 * stderr or log file is examined afterwards. The fault target is shared by the whole process, so a
 * test that changes it has to put it back.
 */
#include "veltrana-base/log/fault.hpp"
#include "veltrana-base/log/init.hpp"

#include "support.hpp"

#include "veltrana-testing/scratch.hpp"

#include <csignal>
#include <exception>
#include <filesystem>
#include <string>
#include <utility>
#include <stdexcept>
#include <thread>

#include <unistd.h>

namespace {

using namespace veltrana::base::log::testing;

class FaultTest : public LogTest {
protected:
    // Restores the default target after each test, because the tests that follow expect
    // veltrana_base::fault in their lines.
    ~FaultTest() override { log::set_fault_target(log::default_fault_target); }
};

// An exception's text may quote what a user typed, so the line says where and in which process it
// happened but not what the exception said. The file named is this one, where run_guarded is
// called.
TEST_F(FaultTest, EscapedExceptionIsLoggedWithoutItsText) {
    bool finished = log::run_guarded([] { throw std::runtime_error("user typed 密码 sk-1"); });
    EXPECT_FALSE(finished);
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    std::string expected_start = std::string(test_stamp) +
                                 " ERROR veltrana_base::fault: Server thread panicked; payload omitted pid=" +
                                 std::to_string(::getpid()) + " file=";
    EXPECT_THAT(lines[0], StartsWith(expected_start));
    EXPECT_THAT(lines[0], HasSubstr("fault_test.cpp line="));
    EXPECT_THAT(lines[0], HasSubstr(" backtrace=\""));
    EXPECT_THAT(lines[0], Not(HasSubstr("user typed")));
    EXPECT_THAT(lines[0], Not(HasSubstr("sk-1")));
}

TEST_F(FaultTest, NormalReturnLogsNothing) {
    int ran = 0;
    EXPECT_TRUE(log::run_guarded([&] { ++ran; }));
    EXPECT_EQ(ran, 1);
    EXPECT_THAT(capture.lines(), IsEmpty());
}

TEST_F(FaultTest, GuardedThreadEndsInsteadOfTerminating) {
    // An int is thrown to show that the guard also catches what does not derive from
    // std::exception. Without the guard, an exception leaving a thread's function calls
    // std::terminate.
    std::thread t(log::guarded([] { throw 42; }));
    t.join();
    EXPECT_THAT(capture.lines(), ElementsAre(HasSubstr("ERROR veltrana_base::fault: " + std::string(log::fault_message))));
}

// Every thread the engine starts gets a stack for its signal handlers, so
// that a stack overflow there is reported like any other crash.
TEST(SignalStack, AThreadWithoutOneHasOneWhileTheObjectLives) {
    // The alternate stack belongs to a thread, so a thread of its own keeps the changes away from
    // the test runner. A failed ASSERT in here leaves only the lambda.
    std::thread([] {
        stack_t before{};
        ASSERT_EQ(::sigaltstack(nullptr, &before), 0);
        // As a new thread starts in a release build: without one (a
        // sanitizer gives it one of its own, given back below).
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        ASSERT_EQ(::sigaltstack(&off, nullptr), 0);
        {
            const log::SignalStack stack;
            EXPECT_TRUE(stack.installed());
            stack_t now{};
            ASSERT_EQ(::sigaltstack(nullptr, &now), 0);
            EXPECT_EQ(now.ss_flags & SS_DISABLE, 0);
            EXPECT_GE(now.ss_size, 64u * 1024u);
            // One there already is kept.
            const log::SignalStack inner;
            // The inner object found a stack in place and took nothing over, so its end must not
            // remove the outer one.
            EXPECT_FALSE(inner.installed());
        }
        stack_t after{};
        ASSERT_EQ(::sigaltstack(nullptr, &after), 0);
        // With the outer object gone the thread is back to having no alternate stack.
        EXPECT_NE(after.ss_flags & SS_DISABLE, 0);
        if ((before.ss_flags & SS_DISABLE) == 0) ::sigaltstack(&before, nullptr);
    }).join();
}

TEST_F(FaultTest, TargetIsConfigurableAndFiltered) {
    log::set_fault_target("veltrana_server::panic");
    EXPECT_EQ(log::fault_target(), "veltrana_server::panic");
    log::run_guarded([] { throw std::logic_error("x"); });
    // The fault line obeys the filter like other events: the second exception is caught but leaves
    // no line, so one is expected, not two.
    log::set_filter("trace,veltrana_server=off");
    log::run_guarded([] { throw std::logic_error("x"); });
    EXPECT_THAT(capture.lines(), ElementsAre(HasSubstr(" ERROR veltrana_server::panic: Server thread panicked")));
}

TEST(FaultDeathTest, TerminateHandlerLogsTheLineAndAborts) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // Matched against the child's stderr. The filter variable is cleared so that the environment
    // of the test run cannot silence the line. Unlike the line from run_guarded, this one has no
    // file and line between pid and backtrace, as a terminate handler has no call site to name.
    EXPECT_DEATH(
        {
            log::Options o;
            o.filter_env.clear();
            auto guard = log::init(o);
            log::install_terminate_handler();
            std::terminate();
        },
        "ERROR veltrana_base::fault: Server thread panicked; payload omitted pid=[0-9]+ backtrace=");
}

}  // namespace

namespace {

// The log file a death test's child wrote in `dir`, whole.
std::string log_files_text(const std::filesystem::path& dir) {
    std::string text;
    std::error_code ec;
    // With the error code passed in, a folder that cannot be opened gives an empty text instead of
    // an exception, and the check for the marker then fails clearly.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        text += veltrana::testing::read_text(entry.path());
    }
    return text;
}

// A crash must leave its line in the log file, whatever killed the process.
TEST(FaultDeathTest, FatalSignalsLeaveOneLineInTheLogFile) {
    // Forked, so that the child writes into this test's folder.
    ::testing::FLAGS_gtest_death_test_style = "fast";
    const std::pair<int, std::string> signals[] = {
        {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGILL, "SIGILL"}, {SIGFPE, "SIGFPE"}, {SIGABRT, "SIGABRT"},
    };
    for (const auto& [sig, name] : signals) {
        SCOPED_TRACE(name);
        // A new folder for each signal, so the text read back comes from this child alone.
        veltrana::testing::ScratchDir dir;
        // The child logs to the file only, so the pattern for its stderr is empty and matches
        // anything; the proof is in the file.
        EXPECT_DEATH(
            {
                log::Options o;
                o.filter_env.clear();
                o.console = log::Console::None;
                o.directory = dir.path();
                o.program = "crash";
                auto guard = log::init(o);
                log::set_fault_target("veltrana_server");
                log::install_fatal_signal_log();
                VLOG_INFO("t", "before");
                ::raise(sig);
            },
            "");
        const std::string text = log_files_text(dir.path());
        const std::string marker = " ERROR veltrana_server: " + std::string(log::fatal_signal_message) + " pid=";
        // Must stop here when the marker is absent, since the position found below would be
        // meaningless.
        ASSERT_THAT(text, HasSubstr(marker));
        // The marker begins right after the timestamp, so going back by a stamp's length reaches
        // the start of the line.
        const std::string line = text.substr(text.find(marker) - test_stamp.size());
        // The child runs on the real clock, so only the shape of the time can be checked.
        EXPECT_THAT(line, ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}\\.[0-9]{6}Z ERROR .*"));
        EXPECT_THAT(line, HasSubstr(" signal=" + name + " "));
        EXPECT_THAT(line, HasSubstr(" backtrace=\""));
        // One line: it ends the file.
        EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
        // The earlier line is there too, although the child died before its guard could be
        // destroyed.
        EXPECT_THAT(text, HasSubstr("INFO t: before\n"));
    }
}

}  // namespace
