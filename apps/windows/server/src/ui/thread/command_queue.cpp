/*
 * Holds commands in order between threads, with a mutex around the queue and an eventfd that wakes
 * the reader. A full queue drops a superseded command before it refuses a new one.
 */
#include "ui/thread/command_queue.hpp"

#include <array>
#include <cerrno>

#include <sys/eventfd.h>
#include <unistd.h>

namespace veltrana::server::ui {

CommandSlot slot_of(const UiCommand& command) {
    // The numbers are positions in the UiCommand variant, so reordering its alternatives means
    // changing them here. Index 8, an edit, has no slot and is never shed.
    switch (command.index()) {
        case 0:
        case 1: return CommandSlot::Candidates;
        case 2:
        case 3: return CommandSlot::SymbolPanel;
        case 4:
        case 5: return CommandSlot::StatusBar;
        case 6: return CommandSlot::Appearance;
        case 7:
        case 9: return CommandSlot::CandidateMenu;
        default: return CommandSlot::None;
    }
}

CommandQueue::CommandQueue(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

CommandQueue::~CommandQueue() {
    if (wake_fd_ >= 0) ::close(wake_fd_);
}

// Runs under the caller's lock. Walking from the back, the last match is the oldest: for status
// bar, show candidates, hide candidates, the show goes.
bool CommandQueue::make_room() {
    // The oldest command whose window a later command sets again.
    std::array<bool, 6> seen_later{};
    std::ptrdiff_t victim = -1;
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(queue_.size()) - 1; i >= 0; --i) {
        const CommandSlot slot = slot_of(queue_[static_cast<std::size_t>(i)]);
        if (slot == CommandSlot::None) continue;
        auto& later = seen_later[static_cast<std::size_t>(slot)];
        if (later) victim = i;
        later = true;
    }
    if (victim < 0) return false;
    queue_.erase(queue_.begin() + victim);
    return true;
}

bool CommandQueue::push(UiCommand command) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        if (queue_.size() >= capacity_) {
            ++shed_;
            if (!make_room()) return false;
        }
        queue_.push_back(std::move(command));
    }
    // Written after unlocking, so the woken reader need not wait for this thread's lock.
    if (wake_fd_ >= 0) {
        const std::uint64_t one = 1;
        // A full counter still reads as readable, so a failed write loses
        // no wake-up.
        (void)!::write(wake_fd_, &one, sizeof one);
    }
    return true;
}

std::deque<UiCommand> CommandQueue::take_all() {
    std::deque<UiCommand> taken;
    std::lock_guard lock(mutex_);
    taken.swap(queue_);
    return taken;
}

// Commands already queued stay available to take_all; the write wakes a waiting reader to notice
// the closing.
void CommandQueue::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    if (wake_fd_ >= 0) {
        const std::uint64_t one = 1;
        (void)!::write(wake_fd_, &one, sizeof one);
    }
}

bool CommandQueue::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

void CommandQueue::clear_wake() const {
    if (wake_fd_ < 0) return;
    std::uint64_t count = 0;
    // One read resets the counter, however many pushes raised it. Clear before taking the
    // commands, or a push in between loses its wake-up.
    while (::read(wake_fd_, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

std::uint64_t CommandQueue::shed() const {
    std::lock_guard lock(mutex_);
    return shed_;
}

}  // namespace veltrana::server::ui
