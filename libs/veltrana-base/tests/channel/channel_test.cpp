/*
 * Exercises the sender and receiver handles of a channel: order, disconnection, timeouts, capacity
 * and blocking. Many tests end a handle's life by moving it into a local called gone whose scope
 * closes at once, which puts the disconnection at a known point. Producer threads own their
 * senders through lambda captures, so those senders go when the threads end. The waits of an hour
 * are upper bounds that a passing run does not reach.
 */
#include "veltrana-base/channel/channel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace channel = veltrana::base::channel;
using channel::RecvError;
using channel::RecvTimeoutError;
using channel::TryRecvError;

TEST(Unbounded, DeliversInOrder) {
    auto [tx, rx] = channel::unbounded<int>();
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(tx.send(i).ok());
    for (int i = 0; i < 5; ++i) {
        auto r = rx.recv();
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(*r, i);
    }
    // The sender is still alive, so a drained queue reads as Empty and not as Disconnected.
    EXPECT_EQ(rx.try_recv().error(), TryRecvError::Empty);
}

TEST(Unbounded, SendAfterReceiverGoneGivesTheValueBack) {
    // The item type is move-only, so a failed send has to hand the value back inside its error or
    // it would be lost.
    auto [tx, rx] = channel::unbounded<std::unique_ptr<std::string>>();
    EXPECT_FALSE(tx.disconnected());
    { auto gone = std::move(rx); }
    EXPECT_TRUE(tx.disconnected());
    auto r = tx.send(std::make_unique<std::string>("back"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(*r.error().value(), "back");
    auto t = tx.try_send(std::make_unique<std::string>("again"));
    ASSERT_FALSE(t.ok());
    EXPECT_TRUE(t.error().disconnected());
    EXPECT_EQ(*std::move(t.error()).value(), "again");
}

TEST(Unbounded, DisconnectsAfterTheLastSenderAndTheQueueDrained) {
    auto [tx, rx] = channel::unbounded<int>();
    auto copy = tx;
    ASSERT_TRUE(tx.send(1).ok());
    { auto gone = std::move(tx); }
    // One sender is left: nothing is disconnected yet.
    EXPECT_EQ(rx.try_recv().value_or(-1), 1);
    EXPECT_EQ(rx.try_recv().error(), TryRecvError::Empty);
    ASSERT_TRUE(copy.send(2).ok());
    { auto gone = std::move(copy); }
    // Queued items come first, then disconnection, every time.
    EXPECT_EQ(rx.recv().value_or(-1), 2);
    // Repeated because disconnection must last. The wait of an hour would show as a hang if the
    // call did not notice at once that no sender is left.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rx.recv().error(), RecvError::Disconnected);
        EXPECT_EQ(rx.try_recv().error(), TryRecvError::Disconnected);
        EXPECT_EQ(rx.recv_timeout(1h).error(), RecvTimeoutError::Disconnected);
    }
}

TEST(Unbounded, TimeoutAndDeadline) {
    auto [tx, rx] = channel::unbounded<int>();
    EXPECT_EQ(rx.recv_timeout(1ms).error(), RecvTimeoutError::Timeout);
    // A negative timeout puts the deadline in the past and ends like any other timeout.
    EXPECT_EQ(rx.recv_timeout(-1s).error(), RecvTimeoutError::Timeout);
    EXPECT_EQ(rx.recv_deadline(std::chrono::steady_clock::now() - 1s).error(), RecvTimeoutError::Timeout);

    // A queued item wins over a deadline in the past.
    ASSERT_TRUE(tx.send(7).ok());
    EXPECT_EQ(rx.recv_deadline(std::chrono::steady_clock::now() - 1h).value_or(-1), 7);
    ASSERT_TRUE(tx.send(8).ok());
    EXPECT_EQ(rx.recv_timeout(0ms).value_or(-1), 8);
    // Timeouts too long for the clock wait without a deadline.
    ASSERT_TRUE(tx.send(9).ok());
    EXPECT_EQ(rx.recv_timeout(std::chrono::hours::max()).value_or(-1), 9);
    ASSERT_TRUE(tx.send(10).ok());
    EXPECT_EQ(rx.recv_deadline(std::chrono::steady_clock::time_point::max()).value_or(-1), 10);
}

TEST(Unbounded, RecvWaitsForTheItem) {
    auto [tx, rx] = channel::unbounded<int>();
    std::atomic<bool> sending{false};
    // The sender moves into the thread. A live sender left in this scope would keep the last recv
    // below waiting for good.
    std::thread producer([&sending, tx = std::move(tx)]() mutable {
        std::this_thread::sleep_for(5ms);
        sending = true;
        ASSERT_TRUE(tx.send(42).ok());
    });
    auto r = rx.recv_timeout(1h);
    // The flag is set before the send, so an item that has arrived implies it is true; false would
    // mean that recv came back early.
    EXPECT_TRUE(sending);
    EXPECT_EQ(r.value_or(-1), 42);
    producer.join();
    // The producer's sender went with the thread.
    EXPECT_EQ(rx.recv().error(), RecvError::Disconnected);
}

TEST(Unbounded, ManyProducersKeepTheirOwnOrder) {
    constexpr int producers = 8;
    constexpr int per_producer = 500;
    auto [tx, rx] = channel::unbounded<std::pair<int, int>>();
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
        // Each thread holds its own copy of the sender. The receive loop ends once all eight
        // copies and the original, dropped below, are gone.
        threads.emplace_back([p, tx]() mutable {
            for (int i = 0; i < per_producer; ++i) ASSERT_TRUE(tx.send({p, i}).ok());
        });
    }
    { auto gone = std::move(tx); }
    // The index expected next from each producer. Producers may interleave in any way, but a lost,
    // repeated or swapped item of one producer breaks the equality.
    std::vector<int> next(producers, 0);
    int total = 0;
    while (auto r = rx.recv()) {
        auto [p, i] = *r;
        EXPECT_EQ(i, next[p]);
        next[p] = i + 1;
        ++total;
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(total, producers * per_producer);
}

TEST(Unbounded, ReceiverGoingDropsQueuedItems) {
    auto [tx, rx] = channel::unbounded<std::shared_ptr<int>>();
    auto item = std::make_shared<int>(1);
    // A weak pointer does not keep the int alive, so it expires once the queued shared_ptr is
    // destroyed. The sender still exists at that point, so it is the receiver's end that has to
    // empty the queue.
    std::weak_ptr<int> watch = item;
    ASSERT_TRUE(tx.send(std::move(item)).ok());
    { auto gone = std::move(rx); }
    EXPECT_TRUE(watch.expired());
}

// A queued item may carry a sender of its own channel (a reply path back to
// itself); dropping it with the receiver must not deadlock.
struct Carrier {
    channel::Sender<Carrier> self;
};

TEST(Unbounded, QueuedItemHoldingASenderOfTheSameChannel) {
    auto [tx, rx] = channel::unbounded<Carrier>();
    // The copy of tx inside the item makes the queue own one of its own senders. Dropping the item
    // runs that sender's destructor in the middle of the receiver's teardown, where a lock held
    // across both would be taken twice.
    ASSERT_TRUE(tx.send(Carrier{tx}).ok());
    { auto gone = std::move(rx); }
    EXPECT_TRUE(tx.disconnected());
}

TEST(Unbounded, EmptyHandles) {
    // Default-constructed handles belong to no channel and act as disconnected, without waiting.
    // Assigning live handles to them further down makes them usable.
    channel::Sender<int> tx;
    channel::Receiver<int> rx;
    EXPECT_TRUE(tx.disconnected());
    EXPECT_FALSE(tx.send(1).ok());
    EXPECT_EQ(rx.recv().error(), RecvError::Disconnected);
    EXPECT_EQ(rx.try_recv().error(), TryRecvError::Disconnected);
    EXPECT_EQ(rx.recv_timeout(1s).error(), RecvTimeoutError::Disconnected);

    auto [a, b] = channel::unbounded<int>();
    rx = std::move(b);
    tx = a;
    ASSERT_TRUE(tx.send(3).ok());
    EXPECT_EQ(rx.recv().value_or(-1), 3);
}

TEST(Bounded, TrySendReportsFull) {
    // Capacity 0 must act like capacity 1: the first try_send succeeds with no receiver waiting,
    // the second reports full, and taking the item frees the slot again.
    for (std::size_t capacity : {0, 1}) {
        auto [tx, rx] = channel::bounded<int>(capacity);
        ASSERT_TRUE(tx.try_send(1).ok());
        auto r = tx.try_send(2);
        ASSERT_FALSE(r.ok());
        EXPECT_TRUE(r.error().full());
        EXPECT_EQ(r.error().value(), 2);
        EXPECT_EQ(rx.try_recv().value_or(-1), 1);
        EXPECT_TRUE(tx.try_send(3).ok());
    }
}

TEST(Bounded, SendWaitsUntilTheItemIsTaken) {
    auto [tx, rx] = channel::bounded<int>(1);
    ASSERT_TRUE(tx.send(1).ok());
    std::atomic<bool> second_sent{false};
    std::thread producer([&second_sent, tx = std::move(tx)]() mutable {
        ASSERT_TRUE(tx.send(2).ok());
        second_sent = true;
    });
    // Gives the producer time to reach the full channel. A pause that is too short weakens the
    // check but cannot make it fail, since the second send has to wait for the recv below.
    std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(second_sent);
    EXPECT_EQ(rx.recv().value_or(-1), 1);
    EXPECT_EQ(rx.recv().value_or(-1), 2);
    producer.join();
    EXPECT_TRUE(second_sent);
    EXPECT_EQ(rx.recv().error(), RecvError::Disconnected);
}

TEST(Bounded, BlockedSenderFailsWhenTheReceiverGoes) {
    auto [tx, rx] = channel::bounded<int>(1);
    ASSERT_TRUE(tx.send(1).ok());
    std::atomic<bool> blocked{false};
    std::thread producer([&blocked, tx = std::move(tx)]() mutable {
        blocked = true;
        auto r = tx.send(2);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().value(), 2);
    });
    while (!blocked) std::this_thread::yield();
    // The flag goes up just before the send, so this pause lets the thread block inside it. If the
    // thread is slower, its send meets a channel without a receiver and fails with the same value.
    std::this_thread::sleep_for(2ms);
    { auto gone = std::move(rx); }
    producer.join();
}

TEST(Bounded, ManyProducersThroughOneSlot) {
    auto [tx, rx] = channel::bounded<int>(1);
    std::vector<std::thread> threads;
    for (int p = 0; p < 4; ++p) {
        threads.emplace_back([tx]() mutable {
            for (int i = 0; i < 200; ++i) ASSERT_TRUE(tx.send(1).ok());
        });
    }
    { auto gone = std::move(tx); }
    // Each item is 1, so the sum counts them: 4 threads times 200 sends. A timeout ends the loop
    // just as disconnection does, and the total would then come out short.
    int total = 0;
    while (auto r = rx.recv_timeout(1h)) total += *r;
    // Joining has to follow the receiving: with a single slot the producers stay blocked until
    // their items are taken.
    for (auto& t : threads) t.join();
    EXPECT_EQ(total, 800);
}

}  // namespace
