#include "settings/jobs.hpp"

#include "settings/text.hpp"

namespace veltrana::settings::jobs {

std::string not_available_text() { return text("common.not_available"); }

std::optional<DownloadStatus> DownloadQueue::status_of(const DownloadTarget&) const { return std::nullopt; }

std::optional<DownloadStatus> DownloadQueue::running_status() const { return std::nullopt; }

std::optional<FinishedDownload> DownloadQueue::take_finished() {
    std::lock_guard lock(mutex_);
    std::optional<FinishedDownload> out = std::move(finished_);
    finished_.reset();
    return out;
}

// Downloads come with a later build: nothing is queued, and the caller shows why.
std::optional<std::string> DownloadQueue::enqueue(const DownloadTarget&, const Waker&) {
    return not_available_text();
}

void DownloadQueue::cancel(const DownloadTarget&) {}

}  // namespace veltrana::settings::jobs
