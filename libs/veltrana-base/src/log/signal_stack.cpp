// The signal stack of a thread, mapped with a guard page below it so that a
// handler that runs out of it faults instead of writing into whatever lies
// below.

#include "veltrana-base/log/fault.hpp"

#include "log/crash.hpp"

#ifndef _WIN32

#include <csignal>

#include <sys/mman.h>
#include <unistd.h>

namespace veltrana::base::log {

SignalStack::SignalStack() noexcept {
    stack_t current{};
    if (::sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) return;
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t length = page + detail::signal_stack_size;
    void* region = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (region == MAP_FAILED) return;
    stack_t stack{};
    stack.ss_sp = static_cast<char*>(region) + page;
    stack.ss_size = detail::signal_stack_size;
    if (::mprotect(region, page, PROT_NONE) != 0 || ::sigaltstack(&stack, nullptr) != 0) {
        ::munmap(region, length);
        return;
    }
    region_ = region;
    length_ = length;
}

SignalStack::~SignalStack() {
    if (region_ == nullptr) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
    ::munmap(region_, length_);
}

}  // namespace veltrana::base::log

#else

namespace veltrana::base::log {

// Windows reports a stack overflow through its own exception machinery.
SignalStack::SignalStack() noexcept {}
SignalStack::~SignalStack() {}

}  // namespace veltrana::base::log

#endif
