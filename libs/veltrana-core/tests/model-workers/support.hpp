#pragma once
// Fakes and synchronisation for the model worker tests. Nothing here waits
// on time for its verdict: waits end on the event they wait for, and the
// long bound only keeps a broken build from hanging.

#include "veltrana-core/engine/collaborators.hpp"
#include "veltrana-core/engine/workers/thread.hpp"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace veltrana::core::engine::testing {

inline constexpr auto safety_bound = std::chrono::seconds(20);

// A counter that tests wait on.
class Signal {
public:
    void raise() {
        std::lock_guard lock(mutex_);
        ++count_;
        changed_.notify_all();
    }
    // True once the count reached `n`.
    bool wait_for(int n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, safety_bound, [&] { return count_ >= n; });
    }
    int count() const {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

// Model calls wait here until the test lets one through.
class Gate {
public:
    void pass(int n = 1) {
        std::lock_guard lock(mutex_);
        permits_ += n;
        changed_.notify_all();
    }
    void open() { pass(1 << 20); }
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, safety_bound, [&] { return permits_ > 0; });
        if (permits_ > 0) --permits_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int permits_ = 0;
};

// Holds the worker's body until the test starts it, so that requests can
// pile up before the worker sees any of them.
class DeferredStarter {
public:
    workers::ThreadStarter starter() {
        return [this](std::string_view, std::function<void()> body) -> std::optional<std::thread::id> {
            body_ = std::move(body);
            return std::this_thread::get_id();
        };
    }
    void start() { workers::start_detached("test-worker", std::exchange(body_, nullptr)); }

private:
    std::function<void()> body_;
};

inline workers::ThreadStarter refusing_starter() {
    return [](std::string_view, std::function<void()>) -> std::optional<std::thread::id> { return std::nullopt; };
}

// A waker that counts its calls; it shares the signal, since a worker
// thread may outlive the test's own reference.
inline ModelWaker counting_waker(const std::shared_ptr<Signal>& wakes) {
    ModelWaker waker;
    waker.set([wakes] { wakes->raise(); });
    return waker;
}

}  // namespace veltrana::core::engine::testing
