#pragma once
// Keeping the text service connected to the engine: one attempt at a time,
// a launch request when the engine is missing, a grace period in which
// keys are held back while it starts, a back-off between failed attempts,
// and no waiting at all for an engine that has stopped answering.
//
// An attempt is a connection whose OpenSession has gone out. A fresh one is
// waited for up to the exchange deadline, unless the engine is known to be
// slow: one that missed a deadline is only looked at, one being started is
// given a moment. Unanswered, the attempt stays pending for the timer and
// the next keys to look at again, without holding up the host.

#include <chrono>

#include "pipe/pipe.hpp"
#include "service/state.hpp"

namespace veltrana::tsf::connection {

// The least time between a failed attempt and the next, outside a launch's
// grace period.
inline constexpr std::chrono::seconds retry_after_failure{2};
inline constexpr std::chrono::seconds launch_grace{3};
// How long a fresh attempt waits for an engine that is being started.
inline constexpr std::chrono::milliseconds starting_wait{100};

// True when a pipe is open after the call; reconnects when it may and then
// brings the modes of both sides in step.
bool ensure_connected(TextService& service);

// The same without ever waiting for the engine: the timer's retry.
bool retry_in_background(TextService& service);

// One connection attempt (or a look at the pending one) with its
// consequences: log lines, settings applied, launch request, grace period.
void connect(TextService& service);

// Whether the engine is on its way: within the grace period of a launch,
// and not an engine that has stopped answering.
bool launch_under_way(const TextService& service);

// After the failed exchange `why`: closes the pipe (the next key reconnects
// at once; after a missed deadline nothing waits for the engine until it
// answers again) and ends the input on the text service's side, leaving a
// composition's text in the document.
void drop(TextService& service, const pipe::PipeError& why);

// At deactivation: forgets an attempt still waiting for its answer, and the
// failure last logged, so that the next activation logs its own.
void forget_attempts(TextService& service);

}  // namespace veltrana::tsf::connection
