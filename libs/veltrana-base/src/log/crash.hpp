#pragma once
// Where the line about a fatal signal goes: the log file in use, published
// by the file sink when it opens one, else standard error.

#include <string_view>

namespace veltrana::base::log::detail {

void publish_crash_descriptor(int fd);
// Only when `fd` is still the one published.
void withdraw_crash_descriptor(int fd);
// The target the line names; kept beside the fault target.
void copy_fault_target(std::string_view name);

}  // namespace veltrana::base::log::detail
