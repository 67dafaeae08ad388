#pragma once
// Waiting in tests for something another thread or process brings about:
// polled, and bounded so that a fault fails the test instead of hanging it.

#include <chrono>
#include <thread>

namespace veltrana::testing {

// Polls `done` every `step` until it holds or `limit` has passed; the answer
// of one last look after the limit.
template <class F>
bool eventually(F&& done, std::chrono::milliseconds limit = std::chrono::seconds(20),
                std::chrono::milliseconds step = std::chrono::milliseconds(50)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(step);
    }
    return done();
}

}  // namespace veltrana::testing
