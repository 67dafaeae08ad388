#pragma once
// SIGTERM and SIGINT end the engine in order: the worker loop stops, the
// sockets go, the learning data is saved. The signals are blocked in every
// thread and taken by one watcher thread with sigwait(2), so that the
// ordered stop runs on ordinary threads and not in a signal handler.

#include <functional>

namespace veltrana::server::startup {

// Blocks both signals in the calling thread. Threads inherit the mask, so
// this must run before the process starts any thread.
void block_stop_signals();

// Starts the watcher: the first signal is handed to `on_stop`; a second one
// ends the process at once (exit code 1), for a stop that hangs.
void watch_stop_signals(std::function<void(int)> on_stop);

}  // namespace veltrana::server::startup
