/*
 * Carries a wish to raise the window from whoever calls the handle to the loop that calls take,
 * which clears it, so several requests before one take count as one.
 */
#include "veltrana-settings-ui/raise_request.hpp"

namespace veltrana::settings_ui {

std::function<void()> RaiseRequest::handle() const {
    return [state = state_] {
        state->wanted.store(true);
        tessaline::host::Waker waker;
        {
            const std::lock_guard lock(state->mutex);
            waker = state->waker;
        }
        if (waker && *waker) (*waker)();
    };
}

void RaiseRequest::set_waker(tessaline::host::Waker waker) {
    bool wanted = false;
    {
        const std::lock_guard lock(state_->mutex);
        state_->waker = waker;
        // Read after storing the waker, while handle sets the flag before reading the waker:
        // whichever takes the lock second sees the other's write, so no wake is lost.
        wanted = state_->wanted.load();
    }
    if (wanted && waker && *waker) (*waker)();
}

std::optional<tessaline::host::WindowRequest> RaiseRequest::take() {
    if (!state_->wanted.exchange(false)) return std::nullopt;
    return tessaline::host::WindowRequest{tessaline::host::WindowRequest::Kind::Raise};
}

}  // namespace veltrana::settings_ui
