#pragma once
// Keeping the text service connected to the engine: one attempt at a time,
// a launch request when the engine is missing, a grace period in which
// letters are held back while it starts, and a back-off after a refused
// launch.

#include <chrono>

#include "service/state.hpp"

namespace veltrana::tsf::connection {

inline constexpr std::chrono::seconds retry_after_refusal{2};
inline constexpr std::chrono::seconds launch_grace{3};

// True when a pipe is open after the call; reconnects when it may and then
// brings the modes of both sides in step.
bool ensure_connected(TextService& service);

// One connection attempt with its consequences (log lines, settings applied,
// launch request, grace period).
void connect(TextService& service);

// After a failed exchange: closes the pipe and empties the cell; the next
// key reconnects at once.
void drop(TextService& service);

}  // namespace veltrana::tsf::connection
