#pragma once
// One piece of work run on a thread of its own, whose single result the
// worker loop picks up later without waiting. Loading a dictionary, a table
// or a model takes long enough to hold up a key; the worker loop starts the
// load here and keeps serving keys with what is installed until the result
// is there.
//
// Dropping the `Pending` end abandons the work: the thread still runs to its
// end, and its result is dropped with the channel.

#include "veltrana-base/channel/channel.hpp"
#include "veltrana-core/engine/workers/thread.hpp"

#include <functional>
#include <optional>
#include <string_view>
#include <utility>

namespace veltrana::server::dispatch::background {

template <class T>
class Pending {
public:
    enum class State : std::uint8_t { Running, Ready, Lost };

    explicit Pending(base::channel::Receiver<T> receiver) : receiver_(std::move(receiver)) {}

    // Ready (with the result moved into `out`), Running, or Lost when the
    // thread ended without a result.
    State take(std::optional<T>& out) {
        if (held_) {
            out = std::move(held_);
            held_.reset();
            return State::Ready;
        }
        auto item = receiver_.try_recv();
        if (item) {
            out.emplace(std::move(*item));
            return State::Ready;
        }
        return item.error() == base::channel::TryRecvError::Empty ? State::Running : State::Lost;
    }

    // Blocks until the work has ended; its result, if any, stays for take().
    void wait() {
        if (held_) return;
        auto item = receiver_.recv();
        if (item) held_.emplace(std::move(*item));
    }

private:
    base::channel::Receiver<T> receiver_;
    std::optional<T> held_;
};

// Runs `work` on a detached thread named `name`, then `done` (on that
// thread, after the result is on its way). None when no thread can be
// started.
template <class T>
std::optional<Pending<T>> start(std::string_view name, std::function<T()> work, std::function<void()> done = {}) {
    auto [sender, receiver] = base::channel::bounded<T>(1);
    auto started = core::engine::workers::start_detached(
        name, [sender = std::move(sender), work = std::move(work), done = std::move(done)]() mutable {
            // A send to an abandoned load fails; the result goes with it.
            (void)sender.send(work());
            if (done) done();
        });
    if (!started) return std::nullopt;
    return Pending<T>(std::move(receiver));
}

}  // namespace veltrana::server::dispatch::background
