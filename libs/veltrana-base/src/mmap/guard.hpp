#pragma once
// Guarded file mappings. On Linux a mapped file that another process
// shortens in place (`cp new.vt old.vt` truncates before it writes) makes
// every read past its new end fault with SIGBUS. A guarded mapping survives
// that: the fault handler puts zero pages over the whole mapping, so every
// later read finds zeros instead of faulting, and marks it damaged so that
// its owner can read the file anew.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::base::mmap::detail {

// Registers [address, address + length) as the mapping of `path`; none when
// every slot is taken (the mapping then stays unguarded). Installs the
// SIGBUS handler the first time.
std::optional<std::size_t> guard(const void* address, std::size_t length, std::string_view path);
// Before the mapping goes.
void unguard(std::size_t slot);
bool damaged(std::size_t slot);

// For a SIGBUS handler: when `address` lies in a guarded mapping, covers that
// mapping with zero pages, marks it damaged and returns true. Makes only
// calls that a signal handler may make.
bool recover_bus_fault(const void* address) noexcept;

// The paths of the mappings damaged since the last call.
std::vector<std::string> take_damaged_paths();

}  // namespace veltrana::base::mmap::detail
