#pragma once
// The channel from the dispatch to the UI thread. A push never waits for
// the UI thread: it takes a lock that the UI thread holds only to swap the
// queue out, and it is bounded in size, so a UI thread stuck on a dead X
// server costs neither time nor unbounded memory. When the queue is full a
// command made pointless by a later one of the same window is shed first;
// only when none is the new command dropped.
//
// Wake-ups go through an eventfd that the UI thread polls beside its
// display connection.

#include "ui/thread/command.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

namespace veltrana::server::ui {

class CommandQueue {
public:
    static constexpr std::size_t default_capacity = 256;

    explicit CommandQueue(std::size_t capacity = default_capacity);
    ~CommandQueue();
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    // Queues the command and wakes the UI thread; false when the command was
    // dropped (the queue is closed, or full of commands that all still count).
    bool push(UiCommand command);
    // Everything queued, in order; empty when nothing is.
    std::deque<UiCommand> take_all();
    // The UI thread has ended, or is to end: later pushes are dropped.
    void close();
    bool closed() const;

    // The descriptor that turns readable when commands wait; -1 when the
    // system gave none (the UI thread then polls on a short timeout).
    int wake_fd() const { return wake_fd_; }
    // Empties the wake-up descriptor before a drain.
    void clear_wake() const;

    // How many commands were shed or dropped so far.
    std::uint64_t shed() const;

private:
    bool make_room();  // with the lock held

    const std::size_t capacity_;
    int wake_fd_ = -1;
    mutable std::mutex mutex_;
    std::deque<UiCommand> queue_;
    bool closed_ = false;
    std::uint64_t shed_ = 0;
};

}  // namespace veltrana::server::ui
