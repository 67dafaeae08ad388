/*
 * Runs work on a small shared set of threads that is created on first use. run hands a whole pass
 * to a pool thread while an outside caller waits; parallel_for cuts an index range into chunks,
 * runs the first on the calling thread and helps with queued ones until its own are done. One
 * mutex guards the queue and the state of each group, and one condition variable signals both new
 * and finished tasks. An exception in a task travels back through its group and is rethrown to the
 * caller. If no thread could be started, the work runs directly on the calling thread.
 */
#include "veltrana-neural/pool.hpp"

#include "veltrana-core/engine/workers/thread.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace veltrana::neural::pool {

namespace {

thread_local bool is_pool_thread = false;
// Zero means no limit. The value stands alone and orders no other memory, so relaxed access is
// enough.
std::atomic<std::size_t> piece_limit{0};

// The tasks of one call: the waiter helps with queued tasks until its own
// are done, so a pass that waits for its chunks never starves the pool.
struct Group {
    // Changed only under the pool's mutex. The group lives on the caller's stack and tasks point
    // to it, so the caller must not leave before this reaches zero.
    std::size_t remaining = 0;
    std::exception_ptr failure;
};

struct Task {
    base::FunctionRef<void()> work;
    Group* group;
};

class Pool {
public:
    explicit Pool(std::size_t threads) {
        for (std::size_t i = 0; i < threads; ++i) {
            auto started = core::engine::workers::start_detached("neural-" + std::to_string(i), [this] { serve(); });
            // Only threads that really started are counted, since parallel_for sizes its split by
            // this number.
            if (started) ++threads_;
        }
    }

    std::size_t threads() const { return threads_; }

    // Queues the tasks, runs `own` (when given) on this thread, then waits
    // until the group is done, taking queued tasks meanwhile when `help`.
    void run_group(std::span<const Task> tasks, Group& group, bool help,
                   base::FunctionRef<void()>* own = nullptr) {
        std::unique_lock lock(mutex_);
        group.remaining += tasks.size();
        for (const Task& t : tasks) queue_.push_back(t);
        // Idle threads and waiting callers share this condition variable, so waking just one could
        // pick a caller that does not help and leave the task lying.
        changed_.notify_all();
        // `own` runs unlocked so that pool threads can take queued tasks meanwhile. It must not
        // throw: unwinding from here would destroy a group that queued tasks still point to.
        if (own) {
            lock.unlock();
            (*own)();
            lock.lock();
        }
        while (group.remaining > 0) {
            // The task taken may belong to another group; its failure is stored there and not in
            // the waiter's group.
            if (help && !queue_.empty()) {
                Task t = queue_.front();
                queue_.pop_front();
                lock.unlock();
                execute(t, lock);
            } else {
                changed_.wait(lock);
            }
        }
    }

private:
    void serve() {
        is_pool_thread = true;
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return !queue_.empty(); });
            Task t = queue_.front();
            queue_.pop_front();
            lock.unlock();
            execute(t, lock);
        }
    }

    // Runs a task unlocked and marks it done under the lock (held on return).
    void execute(const Task& t, std::unique_lock<std::mutex>& lock) {
        std::exception_ptr failure;
        try {
            t.work();
        } catch (...) {
            failure = std::current_exception();
        }
        // The group may be gone as soon as its waiter sees zero, so the last touch of it has to
        // happen while this lock is held. Only the first failure to arrive is kept.
        lock.lock();
        if (failure && !t.group->failure) t.group->failure = failure;
        --t.group->remaining;
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Task> queue_;
    std::size_t threads_ = 0;
};

Pool* the_pool() {
    // Leaked on purpose: detached threads serve it until the process ends.
    static Pool* pool = [] {
        unsigned hw = std::thread::hardware_concurrency();
        // An unknown core count (0) gives one thread, 2 cores give two, and 16 cores give four.
        std::size_t n = hw == 0 ? 1 : std::min<std::size_t>(hw, 4);
        auto* p = new Pool(n);
        // With no thread started nothing else holds the pool, so deleting it is possible here; the
        // null result makes run and parallel_for work inline.
        if (p->threads() == 0) {
            delete p;
            return static_cast<Pool*>(nullptr);
        }
        return p;
    }();
    return pool;
}

// Call it only after run_group has returned: by then no task can write the failure, so it is read
// without the lock.
void finish(Group& group) {
    if (group.failure) std::rethrow_exception(group.failure);
}

}  // namespace

std::size_t thread_count() {
    Pool* p = the_pool();
    return p ? p->threads() : 0;
}

bool on_pool_thread() { return is_pool_thread; }

void limit_parallelism(std::size_t pieces) { piece_limit.store(pieces, std::memory_order_relaxed); }

void run(base::FunctionRef<void()> work) {
    Pool* p = the_pool();
    // A pool thread must not queue and wait here: run_group would not help, and if every pool
    // thread waited like that, nobody would be left to run the queue.
    if (!p || is_pool_thread) {
        work();
        return;
    }
    Group group;
    const Task task{work, &group};
    // An outside thread only waits: the pass itself belongs on a pool thread.
    p->run_group(std::span<const Task>(&task, 1), group, false);
    finish(group);
}

void parallel_for(std::size_t count, base::FunctionRef<void(std::size_t, std::size_t)> body) {
    if (count == 0) return;
    Pool* p = the_pool();
    std::size_t pieces = p ? std::min(count, p->threads()) : 1;
    if (const std::size_t limit = piece_limit.load(std::memory_order_relaxed); limit != 0) {
        pieces = std::min(pieces, limit);
    }
    if (pieces <= 1) {
        body(0, count);
        return;
    }
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    // Neighbouring ranges share their bound, so nothing is skipped or done twice: a count of 10 in
    // 4 pieces gives 0-2, 2-5, 5-7 and 7-10, each end exclusive.
    for (std::size_t i = 0; i < pieces; ++i) ranges.emplace_back(count * i / pieces, count * (i + 1) / pieces);
    std::vector<std::function<void()>> calls;
    calls.reserve(pieces - 1);
    for (std::size_t i = 1; i < pieces; ++i) {
        calls.emplace_back([&body, r = ranges[i]] { body(r.first, r.second); });
    }
    std::vector<Task> tasks;
    Group group;
    for (auto& c : calls) tasks.push_back(Task{c, &group});
    std::exception_ptr own;
    // Holds back an exception of the first chunk until the other chunks are done, because they
    // still use `body`, `calls` and `group` from this frame.
    auto first = [&] {
        try {
            body(ranges[0].first, ranges[0].second);
        } catch (...) {
            own = std::current_exception();
        }
    };
    base::FunctionRef<void()> first_ref(first);
    p->run_group(tasks, group, true, &first_ref);
    // A failure of the caller's own chunk wins over one from the queued chunks.
    if (own) std::rethrow_exception(own);
    finish(group);
}

}  // namespace veltrana::neural::pool
