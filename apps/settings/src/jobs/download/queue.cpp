/*
 * Runs downloads one after another on detached threads and sorts their outcomes. enqueue either
 * starts a request or puts it into waiting_; a started job then reports through a SharedDownload
 * that both sides hold. Waiting requests are started by poll alone, so it has to be called again
 * and again: it retires an ended job through collect, starts the next one and hands over the
 * successes. Failures are kept in failures_, where status_of finds them.
 */
#include "jobs/download/queue.hpp"

#include <pthread.h>

#include <algorithm>
#include <system_error>
#include <thread>

#include "jobs/download/install.hpp"
#include "settings/text.hpp"

namespace veltrana::settings::jobs::download {

using State = DownloadStatus::State;

namespace {

std::optional<std::string> start_detached(std::function<void()> body) {
    try {
        std::thread([body = std::move(body)] {
            // Linux takes thread names of at most 15 characters plus the terminator; a longer one
            // is rejected and the thread would keep its old name.
            pthread_setname_np(pthread_self(), "veltrana-downlo");
            body();
        }).detach();
    } catch (const std::system_error& e) {
        return text("download.no_thread", {{"error", e.what()}});
    }
    return std::nullopt;
}

}  // namespace

Downloads::Downloads() : Downloads(run_thread, start_detached) {}

Downloads::Downloads(Runner runner, ThreadStarter starter)
    : runner_(std::move(runner)), starter_(std::move(starter)) {}

std::optional<std::string> Downloads::start(DownloadRequest request, Waker waker) {
    auto downloads = downloads_dir();
    if (!downloads) return settings::text("common.no_data_dir");
    auto shared = std::make_shared<SharedDownload>(std::move(waker));
    // Copied here because request is moved into the job below.
    DownloadTarget target = request.target;
    // The job gets its own copies of the runner and the folder and a share in the record, so it
    // does not touch this object from its thread.
    auto failed = starter_([runner = runner_, request = std::move(request), folder = *downloads, shared]() {
        runner(request, folder, shared);
    });
    if (failed) return failed;
    // Set only once the thread exists: a refused start leaves current_ as it was.
    current_ = Current{std::move(target), std::move(shared)};
    return std::nullopt;
}

void Downloads::collect() {
    if (!current_) return;
    const DownloadStatus status = current_->shared->status();
    if (!status.finished()) return;
    // A cancelled job matches neither branch and is dropped without an entry in done_ or
    // failures_.
    if (status.state == State::Finished) {
        done_.push_back(current_->target);
    } else if (status.error != cancelled_text) {
        failures_.emplace_back(current_->target, status.error);
    }
    current_.reset();
}

std::optional<std::string> Downloads::enqueue(DownloadRequest request, Waker waker) {
    const DownloadTarget& target = request.target;
    if (current_ && current_->target == target && current_->shared->status().busy()) return std::nullopt;
    for (const Waiting& w : waiting_) {
        if (w.request.target == target) return std::nullopt;
    }
    std::erase_if(failures_, [&](const auto& f) { return f.first == target; });
    if (current_ && current_->shared->status().busy()) {
        waiting_.push_back({std::move(request), std::move(waker)});
        return std::nullopt;
    }
    collect();
    return start(std::move(request), std::move(waker));
}

std::optional<std::pair<DownloadTarget, DownloadStatus>> Downloads::current() const {
    if (!current_) return std::nullopt;
    return std::make_pair(current_->target, current_->shared->status());
}

std::optional<DownloadStatus> Downloads::running_status() const {
    if (!current_) return std::nullopt;
    DownloadStatus s = current_->shared->status();
    if (!s.busy()) return std::nullopt;
    return s;
}

std::optional<DownloadStatus> Downloads::status_of(const DownloadTarget& target) const {
    // The order matters: a target that is being retried shows up as current or waiting before an
    // older failure is looked at.
    if (current_ && current_->target == target) return current_->shared->status();
    for (const Waiting& w : waiting_) {
        if (w.request.target == target) return DownloadStatus{};
    }
    for (const auto& [t, error] : failures_) {
        if (t == target) {
            DownloadStatus s;
            s.state = State::Failed;
            s.error = error;
            return s;
        }
    }
    return std::nullopt;
}

void Downloads::cancel(const DownloadTarget& target) {
    const std::size_t before = waiting_.size();
    std::erase_if(waiting_, [&](const Waiting& w) { return w.request.target == target; });
    // enqueue refuses a target that is already running, so a dropped waiting request leaves no
    // running job of that target to stop.
    if (waiting_.size() != before) return;
    // This only raises a flag. The job stays current until its status says finished and collect
    // retires it.
    if (current_ && current_->target == target) current_->shared->cancel();
}

std::vector<DownloadTarget> Downloads::poll() {
    collect();
    if (!current_) {
        while (!waiting_.empty()) {
            Waiting next = std::move(waiting_.front());
            waiting_.pop_front();
            DownloadTarget target = next.request.target;
            // A request whose thread cannot start is filed as failed and the next one is tried:
            // with A refused and B accepted, a single poll records A and leaves B running.
            if (auto failed = start(std::move(next.request), std::move(next.waker))) {
                failures_.emplace_back(std::move(target), std::move(*failed));
                continue;
            }
            break;
        }
    }
    return std::exchange(done_, {});
}

}  // namespace veltrana::settings::jobs::download
