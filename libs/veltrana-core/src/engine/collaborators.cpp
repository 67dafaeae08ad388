#include "veltrana-core/engine/collaborators.hpp"

namespace veltrana::core::engine {

ModelWaker::ModelWaker() : slot_(std::make_shared<Slot>()) {}

bool ModelWaker::set(std::function<void()> callable) const {
    if (!slot_) return false;
    std::function<void()> old;
    {
        std::lock_guard lock(slot_->mutex);
        if (slot_->poisoned) return false;
        old = std::exchange(slot_->callable, std::move(callable));
    }
    // The old callable is dropped outside the lock: its destructor may do
    // anything, including waking.
    return true;
}

bool ModelWaker::wake() const {
    if (!slot_) return false;
    std::lock_guard lock(slot_->mutex);
    if (!slot_->callable) return false;
    try {
        slot_->callable();
    } catch (...) {
        // A waker that failed once is not trusted with the slot again.
        slot_->poisoned = true;
    }
    return true;
}

bool ModelWaker::has_callable() const {
    if (!slot_) return false;
    std::lock_guard lock(slot_->mutex);
    return static_cast<bool>(slot_->callable);
}

bool ModelWaker::is_poisoned() const {
    if (!slot_) return false;
    std::lock_guard lock(slot_->mutex);
    return slot_->poisoned;
}

}  // namespace veltrana::core::engine
