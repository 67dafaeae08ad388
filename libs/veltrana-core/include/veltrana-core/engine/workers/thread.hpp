#pragma once
// Starting the detached threads of the local-model workers. A worker thread
// is never joined: it ends by itself once the engine drops the sending end of
// its request channel, so the engine never waits for a model that is busy.

#include <functional>
#include <optional>
#include <string_view>
#include <thread>

namespace veltrana::core::engine::workers {

// Starts `body` on a new detached thread named `name` and answers its id,
// or none when the system refuses a thread. The starter owns `body` and drops
// it when it cannot run it, together with everything the body holds.
using ThreadStarter = std::function<std::optional<std::thread::id>(std::string_view name, std::function<void()> body)>;

// The operating system's threads, each with a signal stack of its own (see
// log::SignalStack). A fault escaping the body is logged as a fault of the
// program and ends only that thread.
std::optional<std::thread::id> start_detached(std::string_view name, std::function<void()> body);

}  // namespace veltrana::core::engine::workers
