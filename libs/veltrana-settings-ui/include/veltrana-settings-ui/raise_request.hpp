#pragma once
// A window's "come to the front" request, asked for from any thread (the
// single-instance listener's, when the program is started a second time)
// and carried out by the toolkit host on the window's own thread: the
// request sets a flag and wakes the loop; the window hands the host one
// Raise request per flag. Asked for before the loop can be woken, it is
// carried out on the loop's first wake-up.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "tessaline/host/application.hpp"

namespace veltrana::settings_ui {

class RaiseRequest {
public:
    // Callable from any thread, before or after the loop starts; it may
    // outlive the window (it then does nothing visible).
    std::function<void()> handle() const;
    // The window's set_waker: from here on a request wakes the loop, and one
    // asked for already wakes it now.
    void set_waker(tessaline::host::Waker waker);
    // The window's take_window_request: one Raise per request since the last call.
    std::optional<tessaline::host::WindowRequest> take();

private:
    struct State {
        std::atomic<bool> wanted{false};
        std::mutex mutex;
        tessaline::host::Waker waker;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace veltrana::settings_ui
