#include "veltrana-base/log/fault.hpp"

#include "veltrana-base/log/log.hpp"

#include "log/crash.hpp"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <vector>

#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define VELTRANA_HAS_EXECINFO 1
#endif

#ifdef _WIN32
#include <process.h>
#define VELTRANA_GETPID _getpid
#else
#include <unistd.h>
#define VELTRANA_GETPID getpid
#endif

namespace veltrana::base::log {
namespace {

std::mutex target_mutex;
std::string& target_slot() {
    // Never destroyed: a fault may be reported while the process exits.
    static std::string* target = new std::string(default_fault_target);
    return *target;
}

// The frames above the reporting code, one per line (shown escaped in the
// quoted field).
std::string capture_backtrace() {
    std::string out;
#ifdef VELTRANA_HAS_EXECINFO
    void* frames[48];
    int count = ::backtrace(frames, 48);
    char** symbols = ::backtrace_symbols(frames, count);
    if (symbols == nullptr) return out;
    // Frame 0 is this function and frame 1 the reporter.
    for (int i = 2; i < count; ++i) {
        if (!out.empty()) out += '\n';
        out += symbols[i];
    }
    std::free(symbols);
#endif
    return out;
}

void report(const std::source_location* where) noexcept {
    try {
        std::string target = fault_target();
        if (!enabled(Level::Error, target)) return;
        std::string backtrace = capture_backtrace();
        std::vector<Field> fields;
        fields.push_back(field("pid", static_cast<std::int64_t>(VELTRANA_GETPID())));
        if (where != nullptr) {
            fields.push_back(field("file", where->file_name()));
            fields.push_back(field("line", where->line()));
        }
        fields.push_back(debug_field("backtrace", backtrace));
        write(Level::Error, target, fault_message, fields);
        flush();
    } catch (...) {
        // Nothing more can be done about a fault while reporting a fault.
    }
}

[[noreturn]] void on_terminate() noexcept {
    static std::atomic_flag entered;
    // A second fault while the first is reported aborts at once.
    if (!entered.test_and_set()) report(nullptr);
    std::abort();
}

}  // namespace

void set_fault_target(std::string_view target) {
    std::lock_guard lock(target_mutex);
    target_slot() = target;
    detail::copy_fault_target(target);
}

std::string fault_target() {
    std::lock_guard lock(target_mutex);
    return target_slot();
}

void report_fault(const std::source_location& where) noexcept { report(&where); }
void report_fault() noexcept { report(nullptr); }

void install_terminate_handler() { std::set_terminate(on_terminate); }

}  // namespace veltrana::base::log
