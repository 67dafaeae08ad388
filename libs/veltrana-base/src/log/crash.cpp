// The line a fatal signal leaves in the log. It is written from the signal
// handler, so everything here is done with calls that a handler may make:
// no allocation, no lock, no stdio; the line is put together in a static
// buffer and written with write(2), the backtrace read back through a pipe
// from backtrace_symbols_fd.

#include "log/crash.hpp"

#include "veltrana-base/log/fault.hpp"

#ifndef _WIN32

#include "mmap/guard.hpp"
#include "signal/chain.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define VELTRANA_HAS_EXECINFO 1
#endif

namespace veltrana::base::log {
namespace {

std::atomic<int> crash_fd{-1};

struct Fatal {
    int sig;
    const char* name;
    struct sigaction previous;
};
std::array<Fatal, 5> fatal{{
    {SIGSEGV, "SIGSEGV", {}},
    {SIGBUS, "SIGBUS", {}},
    {SIGILL, "SIGILL", {}},
    {SIGFPE, "SIGFPE", {}},
    {SIGABRT, "SIGABRT", {}},
}};

// The fault target, copied when it is installed so that the handler need
// not take the lock that guards the real one.
char target[128];
// The backtrace comes back through this pipe, non-blocking at both ends.
int trace_pipe[2] = {-1, -1};

// A line being built; large enough for the fields and a long backtrace.
class Line {
public:
    void text(const char* s) { text(s, std::strlen(s)); }
    void text(const char* s, std::size_t n) {
        n = std::min(n, room());
        std::memcpy(buffer_ + size_, s, n);
        size_ += n;
    }
    void put(char c) {
        if (room() > 0) buffer_[size_++] = c;
    }
    void number(std::uint64_t v, int width = 0) {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        for (int i = n; i < width; ++i) put('0');
        while (n > 0) put(digits[--n]);
    }
    void hex(std::uintptr_t v) {
        text("0x");
        char digits[2 * sizeof v];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[v & 0xf];
            v >>= 4;
        } while (v != 0);
        while (n > 0) put(digits[--n]);
    }
    // As a quoted field value is shown: line ends and quotes escaped.
    void escaped(const char* s, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const char c = s[i];
            if (c == '\n') {
                text("\\n");
            } else if (c == '"' || c == '\\') {
                put('\\');
                put(c);
            } else if (static_cast<unsigned char>(c) < 0x20) {
                put(' ');
            } else {
                put(c);
            }
        }
    }
    void write_to(int fd) const {
        std::size_t done = 0;
        while (done < size_) {
            const ssize_t n = ::write(fd, buffer_ + done, size_ - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }
    // Keeps the last byte for the line end.
    std::size_t room() const { return sizeof buffer_ - 1 - size_; }
    void end() { buffer_[size_++] = '\n'; }

private:
    char buffer_[16384];
    std::size_t size_ = 0;
};
Line line;

// "2026-12-21T20:31:00.123456Z", as every line starts.
void timestamp(Line& out) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t seconds = now.tv_sec;
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Howard Hinnant's civil_from_days.
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    out.number(static_cast<std::uint64_t>(year), 4);
    out.put('-');
    out.number(static_cast<std::uint64_t>(month), 2);
    out.put('-');
    out.number(static_cast<std::uint64_t>(day), 2);
    out.put('T');
    out.number(static_cast<std::uint64_t>(rest / 3600), 2);
    out.put(':');
    out.number(static_cast<std::uint64_t>(rest / 60 % 60), 2);
    out.put(':');
    out.number(static_cast<std::uint64_t>(rest % 60), 2);
    out.put('.');
    out.number(static_cast<std::uint64_t>(now.tv_nsec / 1000), 6);
    out.put('Z');
}

void backtrace_field(Line& out) {
#ifdef VELTRANA_HAS_EXECINFO
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    if (trace_pipe[1] < 0 || count <= 0) return;
    ::backtrace_symbols_fd(frames, count, trace_pipe[1]);
    out.text(" backtrace=\"");
    // Frames one per line, as the exception's fault line shows them; the
    // handler's own frames and the kernel's trampoline come first.
    char chunk[512];
    for (;;) {
        const ssize_t n = ::read(trace_pipe[0], chunk, sizeof chunk);
        if (n <= 0) break;
        out.escaped(chunk, static_cast<std::size_t>(n));
    }
    out.put('"');
#else
    (void)out;
#endif
}

void write_line(const Fatal& f, const siginfo_t* info) {
    timestamp(line);
    line.text(" ERROR ");
    line.text(target);
    line.text(": ");
    line.text(fatal_signal_message.data(), fatal_signal_message.size());
    line.text(" pid=");
    line.number(static_cast<std::uint64_t>(::getpid()));
    line.text(" signal=");
    line.text(f.name);
    if (info != nullptr) {
        line.text(" code=");
        if (info->si_code < 0) {
            line.put('-');
            line.number(static_cast<std::uint64_t>(-static_cast<std::int64_t>(info->si_code)));
        } else {
            line.number(static_cast<std::uint64_t>(info->si_code));
        }
        if (f.sig != SIGABRT && info->si_code > 0) {
            line.text(" address=");
            line.hex(reinterpret_cast<std::uintptr_t>(info->si_addr));
        }
    }
    backtrace_field(line);
    line.end();
    const int fd = crash_fd.load();
    line.write_to(fd >= 0 ? fd : STDERR_FILENO);
}

std::atomic<int> reporting{0};

void on_fatal(int sig, siginfo_t* info, void* context) {
    // A SIGBUS inside a guarded file mapping is not fatal.
    if (sig == SIGBUS && info != nullptr && info->si_code > 0 && mmap::detail::recover_bus_fault(info->si_addr)) return;
    const Fatal* f = nullptr;
    for (const Fatal& candidate : fatal) {
        if (candidate.sig == sig) f = &candidate;
    }
    if (f == nullptr) return;
    // One line per process: a second thread that faults meanwhile waits a
    // moment for the first line to be out, then goes the same way.
    if (reporting.exchange(1) == 0) {
        write_line(*f, info);
        reporting.store(2);
    } else {
        for (int i = 0; i < 100 && reporting.load() != 2; ++i) {
            timespec pause{0, 10'000'000};
            ::nanosleep(&pause, nullptr);
        }
    }
    signal::pass_on(f->previous, sig, info, context);
}

}  // namespace

namespace detail {

void publish_crash_descriptor(int fd) { crash_fd.store(fd); }

void withdraw_crash_descriptor(int fd) {
    int expected = fd;
    crash_fd.compare_exchange_strong(expected, -1);
}

void copy_fault_target(std::string_view name) {
    const std::size_t n = std::min(name.size(), sizeof target - 1);
    std::memcpy(target, name.data(), n);
    target[n] = '\0';
}

}  // namespace detail

void install_fatal_signal_log() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (target[0] == '\0') detail::copy_fault_target(fault_target());
#ifdef VELTRANA_HAS_EXECINFO
        // The first backtrace loads the unwinder, which allocates: done here,
        // not in the handler.
        void* warm[4];
        ::backtrace(warm, 4);
        if (::pipe2(trace_pipe, O_CLOEXEC | O_NONBLOCK) != 0) trace_pipe[0] = trace_pipe[1] = -1;
#endif
        // A stack of its own for the main thread, so that an overflow of it
        // is reported too.
        static char alternate[detail::signal_stack_size];
        stack_t stack{};
        stack.ss_sp = alternate;
        stack.ss_size = sizeof alternate;
        ::sigaltstack(&stack, nullptr);
        for (Fatal& f : fatal) signal::install(f.sig, on_fatal, f.previous);
    });
}

}  // namespace veltrana::base::log

#else

namespace veltrana::base::log {

namespace detail {
void publish_crash_descriptor(int) {}
void withdraw_crash_descriptor(int) {}
void copy_fault_target(std::string_view) {}
}  // namespace detail

void install_fatal_signal_log() {}

}  // namespace veltrana::base::log

#endif
