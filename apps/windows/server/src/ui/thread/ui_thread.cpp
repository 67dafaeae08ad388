/*
 * Runs the windows on a detached thread and reports its start and end to the owner. spawn launches
 * thread_body and waits on Shared until the factory has made the windows or failed; the thread
 * then loops through drain, display events, timers and poll until the queue is closed. Commands
 * travel through the CommandQueue, while Shared carries only the stage, the error and the end
 * flag, guarded by its mutex. The destructor closes the queue and waits for that flag.
 */
#include "ui/thread/ui_thread.hpp"

#include "veltrana-base/log/log.hpp"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include <poll.h>
#include <pthread.h>

namespace veltrana::server::ui {

#define LOG_TARGET "ui"

namespace log = base::log;

// Held by shared_ptr on both sides: the thread is detached and may outlive its UiThread, so it
// must not write to state that the UiThread alone owns.
struct UiThread::Shared {
    enum class Stage : std::uint8_t { Starting, Ready, Failed };
    std::mutex mutex;
    std::condition_variable changed;
    Stage stage = Stage::Starting;
    std::string error;
    bool ended = false;
};

namespace {

// Without a wake-up descriptor the queue is looked at this often.
constexpr int fallback_poll_ms = 20;

int poll_timeout(const UiWindows& windows, bool have_wake_fd) {
    int timeout = have_wake_fd ? -1 : fallback_poll_ms;
    if (const auto due = windows.next_timer()) {
        // Rounds up, since rounding down would wake poll before the timer is due and spin: 3.2 ms
        // left gives 4, an overdue timer gives 0, and without a wake-up descriptor 4 still beats
        // 20.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - UiClock::now()).count();
        const int bounded = static_cast<int>(std::clamp<std::int64_t>(left, 0, 60'000));
        timeout = timeout < 0 ? bounded : std::min(timeout, bounded);
    }
    return timeout;
}

void drain(CommandQueue& queue, UiWindows& windows) {
    // Must come before take_all: a push landing between the two leaves the descriptor readable and
    // the next poll returns at once, whereas clearing afterwards could erase the wake-up of a
    // command not yet taken.
    queue.clear_wake();
    for (UiCommand& command : queue.take_all()) {
        try {
            windows.handle(std::move(command));
        } catch (const std::exception& fault) {
            VLOG_ERROR(LOG_TARGET, "UI command failed", log::field("error", std::string(fault.what())));
        }
    }
}

void run_loop(CommandQueue& queue, UiWindows& windows) {
    for (;;) {
        drain(queue, windows);
        if (queue.closed()) break;
        try {
            windows.handle_events();
            windows.run_timers(UiClock::now());
        } catch (const std::exception& fault) {
            VLOG_ERROR(LOG_TARGET, "UI event failed", log::field("error", std::string(fault.what())));
        }
        // Slot 0 stays in place even when wake_fd is -1, because poll ignores negative
        // descriptors.
        pollfd fds[3] = {{queue.wake_fd(), POLLIN, 0}};
        nfds_t count = 1;
        for (const int fd : {windows.event_fd(), windows.second_event_fd()}) {
            if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
        }
        (void)::poll(fds, count, poll_timeout(windows, queue.wake_fd() >= 0));
    }
    VLOG_INFO(LOG_TARGET, "UI message loop stopped", log::field("reason", "closed"));
}

void thread_body(std::shared_ptr<CommandQueue> queue, std::shared_ptr<UiThread::Shared> shared,
                 WindowsFactory factory, EventSinks sinks) {
    (void)::pthread_setname_np(::pthread_self(), "veltrana-candid");
    base::Result<std::unique_ptr<UiWindows>, std::string> made = base::err(std::string("no windows"));
    try {
        made = factory(std::move(sinks));
    } catch (const std::exception& fault) {
        made = base::err(std::string(fault.what()));
    }
    if (made && *made) {
        {
            std::lock_guard lock(shared->mutex);
            shared->stage = UiThread::Shared::Stage::Ready;
        }
        shared->changed.notify_all();
        run_loop(*queue, **made);
        made->reset();
    } else {
        std::string why = made ? std::string("no windows") : made.error();
        VLOG_ERROR(LOG_TARGET, "建候选窗口失败，Server 将不显示候选框", log::field("error", why));
        // spawn may have stopped waiting already and returned a UiThread; closing makes its
        // handles drop commands instead of filling a queue that is never drained.
        queue->close();
        std::lock_guard lock(shared->mutex);
        shared->stage = UiThread::Shared::Stage::Failed;
        shared->error = std::move(why);
    }
    queue.reset();
    {
        std::lock_guard lock(shared->mutex);
        shared->ended = true;
    }
    // On the failed path this is the only notify, so it also ends spawn's wait for the stage.
    shared->changed.notify_all();
}

}  // namespace

base::Result<std::unique_ptr<UiThread>, std::string> UiThread::spawn(WindowsFactory factory, EventSinks sinks,
                                                                     std::chrono::milliseconds patience) {
    auto queue = std::make_shared<CommandQueue>();
    auto shared = std::make_shared<Shared>();
    try {
        std::thread(thread_body, queue, shared, std::move(factory), std::move(sinks)).detach();
    } catch (const std::exception& fault) {
        return base::err(std::string("the UI thread cannot start: ") + fault.what());
    }
    std::unique_lock lock(shared->mutex);
    if (!shared->changed.wait_for(lock, patience, [&] { return shared->stage != Shared::Stage::Starting; })) {
        VLOG_WARN(LOG_TARGET, "UI thread not ready yet, its commands wait for it");
    } else if (shared->stage == Shared::Stage::Failed) {
        std::string why = shared->error;
        lock.unlock();
        // The thread is on its way out; its end is not waited for.
        return base::err(std::move(why));
    }
    lock.unlock();
    return std::unique_ptr<UiThread>(new UiThread(std::move(queue), std::move(shared)));
}

UiThread::~UiThread() {
    queue_->close();
    std::unique_lock lock(shared_->mutex);
    if (!shared_->changed.wait_for(lock, end_patience, [&] { return shared_->ended; })) {
        VLOG_WARN(LOG_TARGET, "UI thread did not end in time, left to the process's exit");
    }
}

}  // namespace veltrana::server::ui
