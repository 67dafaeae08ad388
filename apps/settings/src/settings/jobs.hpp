#pragma once
// The slots through which background work reports to the settings window.
// A worker fills its slot under the slot's lock and wakes the event loop;
// settings::app::poll_jobs takes each result out exactly once on the
// window's thread. The window never blocks on a worker.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "jobs/dict_index/job.hpp"
#include "jobs/download/queue.hpp"
#include "jobs/download/status.hpp"
#include "jobs/waker.hpp"
#include "settings/ids.hpp"
#include "settings/message.hpp"

namespace veltrana::settings::jobs {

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

// A newer release that the stored update state offers for this version and
// the [update] settings: its version and release-note lines.
struct UpdateOffer {
    std::string version;
    std::vector<std::string> notes;

    friend bool operator==(const UpdateOffer&, const UpdateOffer&) = default;
};

// A finished job's result, taken out of its slot; the job is no longer
// running once its result has been taken. None while it runs.
template <class Job>
auto take_finished(Job& job) {
    auto out = job.result.take();
    if (out) job.running = false;
    return out;
}

// The download queue and the shared dictionary index (see their headers).
using DownloadQueue = download::Downloads;
using DictIndexJob = dict_index::DictIndexJob;

// Every job slot of the window, shared with the workers.
struct JobSlots {
    std::shared_ptr<TextJob> cloud_test = std::make_shared<TextJob>();
    std::shared_ptr<ImportJob> import = std::make_shared<ImportJob>();
    std::shared_ptr<DownloadQueue> downloads = std::make_shared<DownloadQueue>();
    std::shared_ptr<DictIndexJob> dict_index = std::make_shared<DictIndexJob>();
    std::shared_ptr<TextJob> update_check = std::make_shared<TextJob>();
};

}  // namespace veltrana::settings::jobs
