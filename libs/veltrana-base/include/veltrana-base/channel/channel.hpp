#pragma once
// Channels between threads: many senders, one receiver.
//
//   auto [tx, rx] = channel::unbounded<Job>();
//   std::thread worker([rx = std::move(rx)]() mutable {
//       while (auto job = rx.recv()) run(*job);   // ends once every sender is gone
//   });
//   tx.send(Job{...});
//
// Senders are copyable and counted; the receiver is move-only. Once the
// receiver is gone, sends fail and hand the value back; once every sender is
// gone and the queue is drained, every receive reports Disconnected. Items
// still queued when the receiver goes are destroyed then, so that the reply
// channels they may carry disconnect and their waiters wake.
//
// Waits use std::chrono::steady_clock, never the injectable clock: a manual
// clock cannot wake a sleeping thread.

#include "veltrana-base/result.hpp"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace veltrana::base::channel {

enum class RecvError { Disconnected };
enum class RecvTimeoutError { Timeout, Disconnected };
enum class TryRecvError { Empty, Disconnected };

// A send to a channel whose receiver is gone; holds the value that was not
// sent.
template <class T>
class SendError {
public:
    // Only for the storage of Result; a real error always holds the value.
    SendError() = default;
    explicit SendError(T value) : value_(std::move(value)) {}

    T& value() & { return *value_; }
    const T& value() const& { return *value_; }
    T&& value() && { return std::move(*value_); }

private:
    std::optional<T> value_;
};

template <class T>
class TrySendError {
public:
    enum class Kind { Full, Disconnected };

    TrySendError() = default;
    TrySendError(Kind kind, T value) : kind_(kind), value_(std::move(value)) {}

    Kind kind() const { return kind_; }
    bool full() const { return kind_ == Kind::Full; }
    bool disconnected() const { return kind_ == Kind::Disconnected; }
    T& value() & { return *value_; }
    const T& value() const& { return *value_; }
    T&& value() && { return std::move(*value_); }

private:
    Kind kind_ = Kind::Disconnected;
    std::optional<T> value_;
};

template <class T>
class Sender;
template <class T>
class Receiver;

namespace detail {

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t capacity);

template <class T>
struct Shared {
    explicit Shared(std::size_t cap) : capacity(cap) {}

    std::mutex mutex;
    std::condition_variable item_or_hangup;  // for the receiver
    std::condition_variable room_or_hangup;  // for blocked senders of a bounded channel
    std::deque<T> queue;
    std::size_t capacity;  // 0: unbounded
    std::size_t senders = 1;
    bool receiver_alive = true;

    bool full() const { return capacity != 0 && queue.size() >= capacity; }
};

}  // namespace detail

template <class T>
class Sender {
public:
    // A sender of no channel: every send fails.
    Sender() = default;
    Sender(const Sender& other) : shared_(other.shared_) {
        if (shared_) {
            std::lock_guard lock(shared_->mutex);
            ++shared_->senders;
        }
    }
    Sender(Sender&& other) noexcept : shared_(std::move(other.shared_)) {}
    Sender& operator=(Sender other) noexcept {
        std::swap(shared_, other.shared_);
        return *this;
    }
    ~Sender() { release(); }

    // Queues `value`; on a full bounded channel, waits for room. Fails, giving
    // the value back, when the receiver is gone.
    Result<void, SendError<T>> send(T value) {
        if (!shared_) return err(SendError<T>(std::move(value)));
        {
            std::unique_lock lock(shared_->mutex);
            shared_->room_or_hangup.wait(lock, [&] { return !shared_->receiver_alive || !shared_->full(); });
            if (!shared_->receiver_alive) return err(SendError<T>(std::move(value)));
            shared_->queue.push_back(std::move(value));
        }
        // Outside the lock: a receiver woken while it is still held would
        // only sleep again on the lock, one more thread switch per item.
        shared_->item_or_hangup.notify_one();
        return {};
    }

    // Queues `value` only when there is room right now.
    Result<void, TrySendError<T>> try_send(T value) {
        using Kind = typename TrySendError<T>::Kind;
        if (!shared_) return err(TrySendError<T>(Kind::Disconnected, std::move(value)));
        {
            std::lock_guard lock(shared_->mutex);
            if (!shared_->receiver_alive) return err(TrySendError<T>(Kind::Disconnected, std::move(value)));
            if (shared_->full()) return err(TrySendError<T>(Kind::Full, std::move(value)));
            shared_->queue.push_back(std::move(value));
        }
        shared_->item_or_hangup.notify_one();
        return {};
    }

    // Whether the receiver is gone (then every send fails).
    bool disconnected() const {
        if (!shared_) return true;
        std::lock_guard lock(shared_->mutex);
        return !shared_->receiver_alive;
    }

private:
    friend std::pair<Sender<T>, Receiver<T>> detail::make_channel<T>(std::size_t capacity);
    explicit Sender(std::shared_ptr<detail::Shared<T>> shared) : shared_(std::move(shared)) {}

    void release() {
        if (!shared_) return;
        {
            std::lock_guard lock(shared_->mutex);
            if (--shared_->senders == 0) shared_->item_or_hangup.notify_all();
        }
        shared_.reset();
    }

    std::shared_ptr<detail::Shared<T>> shared_;
};

template <class T>
class Receiver {
public:
    // A receiver of no channel: every receive reports Disconnected.
    Receiver() = default;
    Receiver(Receiver&& other) noexcept : shared_(std::move(other.shared_)) {}
    Receiver& operator=(Receiver&& other) noexcept {
        if (this != &other) {
            release();
            shared_ = std::move(other.shared_);
        }
        return *this;
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() { release(); }

    // Waits for the next item; Disconnected once the queue is empty and
    // every sender is gone.
    Result<T, RecvError> recv() {
        if (!shared_) return err(RecvError::Disconnected);
        std::unique_lock lock(shared_->mutex);
        shared_->item_or_hangup.wait(lock, [&] { return !shared_->queue.empty() || shared_->senders == 0; });
        if (shared_->queue.empty()) return err(RecvError::Disconnected);
        return pop(lock);
    }

    // The next item without waiting.
    Result<T, TryRecvError> try_recv() {
        if (!shared_) return err(TryRecvError::Disconnected);
        std::unique_lock lock(shared_->mutex);
        if (!shared_->queue.empty()) return pop(lock);
        return err(shared_->senders == 0 ? TryRecvError::Disconnected : TryRecvError::Empty);
    }

    // Waits until `deadline` at most. An item already queued is returned
    // even when the deadline has passed.
    Result<T, RecvTimeoutError> recv_deadline(std::chrono::steady_clock::time_point deadline) {
        if (!shared_) return err(RecvTimeoutError::Disconnected);
        std::unique_lock lock(shared_->mutex);
        auto ready = [&] { return !shared_->queue.empty() || shared_->senders == 0; };
        if (!shared_->item_or_hangup.wait_until(lock, deadline, ready)) return err(RecvTimeoutError::Timeout);
        if (shared_->queue.empty()) return err(RecvTimeoutError::Disconnected);
        return pop(lock);
    }

    // recv_deadline(now + timeout); a timeout too long to express waits
    // without a deadline.
    template <class Rep, class Period>
    Result<T, RecvTimeoutError> recv_timeout(std::chrono::duration<Rep, Period> timeout) {
        using Clock = std::chrono::steady_clock;
        auto now = Clock::now();
        // Compared in floating point so that no conversion can overflow.
        std::chrono::duration<double, std::nano> wanted = timeout;
        std::chrono::duration<double, std::nano> room = Clock::time_point::max() - now;
        if (wanted >= room) {
            auto r = recv();
            if (r.ok()) return std::move(*r);
            return err(RecvTimeoutError::Disconnected);
        }
        return recv_deadline(now + std::chrono::duration_cast<Clock::duration>(wanted));
    }

private:
    friend std::pair<Sender<T>, Receiver<T>> detail::make_channel<T>(std::size_t capacity);
    explicit Receiver(std::shared_ptr<detail::Shared<T>> shared) : shared_(std::move(shared)) {}

    T pop(std::unique_lock<std::mutex>&) {
        T item = std::move(shared_->queue.front());
        shared_->queue.pop_front();
        if (shared_->capacity != 0) shared_->room_or_hangup.notify_one();
        return item;
    }

    void release() {
        if (!shared_) return;
        std::deque<T> dropped;
        {
            std::lock_guard lock(shared_->mutex);
            shared_->receiver_alive = false;
            dropped.swap(shared_->queue);
            shared_->room_or_hangup.notify_all();
        }
        // Destroyed outside the lock: an item may hold a sender of this very
        // channel, whose release takes the lock.
        dropped.clear();
        shared_.reset();
    }

    std::shared_ptr<detail::Shared<T>> shared_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> detail::make_channel(std::size_t capacity) {
    auto shared = std::make_shared<Shared<T>>(capacity);
    return {Sender<T>(shared), Receiver<T>(std::move(shared))};
}

// A channel that never blocks a sender.
template <class T>
std::pair<Sender<T>, Receiver<T>> unbounded() {
    return detail::make_channel<T>(0);
}

// A channel holding at most `capacity` items (at least 1): send waits while
// it is full.
template <class T>
std::pair<Sender<T>, Receiver<T>> bounded(std::size_t capacity) {
    return detail::make_channel<T>(capacity == 0 ? 1 : capacity);
}

}  // namespace veltrana::base::channel
