#pragma once
// The process-wide fault hook. An exception that escapes a thread's body is a
// fault of the program, logged as one error line with the process id, the
// place and a backtrace, but never the exception's own text, which may hold
// typed text or secrets:
//
//   2026-12-21T20:31:00.123456Z ERROR veltrana_base::fault: Server thread panicked; payload omitted pid=42 ...
//
//   std::thread worker(log::guarded([&] { loop(); }));   // logs and ends the thread
//   log::install_terminate_handler();                    // at start-up, for everything else
//   log::install_fatal_signal_log();                     // and for crashes

#include <cstddef>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>

namespace veltrana::base::log {

inline constexpr std::string_view fault_message = "Server thread panicked; payload omitted";
inline constexpr std::string_view default_fault_target = "veltrana_base::fault";

// The target of the fault line.
void set_fault_target(std::string_view target);
std::string fault_target();

// Writes the fault line (error level, through the filter) and flushes.
// `where` gives the fields `file` and `line`.
void report_fault(const std::source_location& where) noexcept;
// The same without a place, as the terminate handler knows none.
void report_fault() noexcept;

// Runs `body`; an exception escaping it is reported as a fault at `where`
// (the call) and swallowed. True when `body` returned normally.
template <class F>
bool run_guarded(F&& body, const std::source_location& where = std::source_location::current()) noexcept {
    try {
        std::forward<F>(body)();
        return true;
    } catch (...) {
        report_fault(where);
        return false;
    }
}

// A stack of its own for the signal handlers of the thread that makes it, while
// the object lives: a thread that overflows its stack can run no handler on
// it, so without one a stack overflow there would end the process without its
// fatal-signal line. A thread that has one already (the main thread, or every
// thread under a sanitizer) keeps it. Made first thing in a thread's body:
//
//   std::thread worker([] { log::SignalStack stack; loop(); });
class SignalStack {
public:
    SignalStack() noexcept;
    SignalStack(const SignalStack&) = delete;
    SignalStack& operator=(const SignalStack&) = delete;
    ~SignalStack();

    // Whether this object gave the thread its stack.
    bool installed() const { return region_ != nullptr; }

private:
    void* region_ = nullptr;
    std::size_t length_ = 0;
};

// `body` wrapped for std::thread: the thread has a signal stack of its own,
// and it logs a fault and ends instead of terminating the process.
template <class F>
auto guarded(F body, const std::source_location& where = std::source_location::current()) {
    return [body = std::move(body), where]() mutable noexcept {
        SignalStack stack;
        run_guarded(body, where);
    };
}

// Makes std::terminate log the fault line and flush before aborting.
void install_terminate_handler();

inline constexpr std::string_view fatal_signal_message = "Server process stopped by a fatal signal";

// Makes the fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) write
// one error line to the log file (standard error before a file is open)
// before the process ends as it would have, by the handler installed before
// or by the signal's default action:
//
//   2026-12-21T20:31:00.123456Z ERROR veltrana_server: Server process stopped by a fatal signal pid=42
//       signal=SIGSEGV code=1 address=0x0 backtrace="..."
//
// A SIGBUS inside a guarded file mapping (mmap/mapped_file.hpp) is not
// fatal and leaves no line. The line is written with calls that a signal
// handler may make.
void install_fatal_signal_log();

}  // namespace veltrana::base::log
