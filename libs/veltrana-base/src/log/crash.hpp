#pragma once
// Where the line about a fatal signal goes: the log file in use, published
// by the file sink when it opens one, else standard error.

#include <string_view>

#include <cstddef>

namespace veltrana::base::log::detail {

// The size of a thread's signal stack: room for the fatal-signal line's
// backtrace and for the handler it is passed on to.
inline constexpr std::size_t signal_stack_size = 64 * 1024;

void publish_crash_descriptor(int fd);
// Only when `fd` is still the one published.
void withdraw_crash_descriptor(int fd);
// The target the line names; kept beside the fault target.
void copy_fault_target(std::string_view name);

}  // namespace veltrana::base::log::detail
