#pragma once
// The slots through which background work reports to the settings window.
// A worker fills its slot under the slot's lock and wakes the event loop;
// settings::app::poll_jobs takes each result out exactly once on the
// window's thread. The window never blocks on a worker.
//
// The jobs that download, import or check over the network are not part of
// this build: their start functions finish at once with the text of
// "common.not_available" so that every button still answers.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "settings/ids.hpp"
#include "settings/message.hpp"

namespace veltrana::settings::jobs {

// Wakes the window's event loop from any thread.
using Waker = std::function<void()>;

// A result that one thread puts and another takes once.
template <class T>
class ResultSlot {
public:
    void put(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }
    std::optional<T> take() {
        std::lock_guard lock(mutex_);
        std::optional<T> out = std::move(value_);
        value_.reset();
        return out;
    }
    bool has_value() const {
        std::lock_guard lock(mutex_);
        return value_.has_value();
    }

private:
    mutable std::mutex mutex_;
    std::optional<T> value_;
};

// The cloud connection test and the update check: a running flag and the
// text of the outcome.
struct TextJob {
    std::atomic<bool> running{false};
    ResultSlot<std::string> result;
};

struct ImportResult {
    ImportKind kind = 0;
    // The names of the dictionaries or tables that were imported, in order.
    std::vector<std::string> imported;
    // One line per file, for the notice.
    std::vector<std::string> report;
};

struct ImportJob {
    std::atomic<bool> running{false};
    ResultSlot<ImportResult> result;
};

// A finished job's result, taken out of its slot; the job is no longer
// running once its result has been taken. None while it runs.
template <class Job>
auto take_finished(Job& job) {
    auto out = job.result.take();
    if (out) job.running = false;
    return out;
}

struct DownloadStatus {
    enum class State : std::uint8_t { Queued, Connecting, Downloading, Installing, Finished, Failed };
    State state = State::Queued;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    std::string error;
};

struct FinishedDownload {
    DownloadTarget target;
    bool ok = false;
    std::string error;
};

// The download queue: the status of each queued or running target.
class DownloadQueue {
public:
    // None when the target is neither queued nor running.
    std::optional<DownloadStatus> status_of(const DownloadTarget& target) const;
    // The running download's status, when one runs.
    std::optional<DownloadStatus> running_status() const;
    std::optional<FinishedDownload> take_finished();
    // Queues the target; the error text when it cannot be queued.
    std::optional<std::string> enqueue(const DownloadTarget& target, const Waker& waker);
    void cancel(const DownloadTarget& target);

private:
    mutable std::mutex mutex_;
    std::optional<FinishedDownload> finished_;
};

struct DictIndexJob {
    // 0 never fetched, 1 fetching, 2 fetched, 3 failed.
    std::atomic<std::uint8_t> status{0};
    // Set by the worker when a fetch ended; swapped back by the poll.
    std::atomic<bool> finished{false};
};

// Every job slot of the window, shared with the workers.
struct JobSlots {
    std::shared_ptr<TextJob> cloud_test = std::make_shared<TextJob>();
    std::shared_ptr<ImportJob> import = std::make_shared<ImportJob>();
    std::shared_ptr<DownloadQueue> downloads = std::make_shared<DownloadQueue>();
    std::shared_ptr<DictIndexJob> dict_index = std::make_shared<DictIndexJob>();
    std::shared_ptr<TextJob> update_check = std::make_shared<TextJob>();
};

// The text of "common.not_available" in the current UI language.
std::string not_available_text();

}  // namespace veltrana::settings::jobs
