#pragma once
// The progress of one download as the pages show it, and the record that
// the window thread and the download thread share.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "jobs/waker.hpp"

namespace veltrana::settings::jobs {

struct DownloadStatus {
    // Connecting: started, the manifest not in yet. Finished: done and
    // installed.
    enum class State : std::uint8_t { Queued, Connecting, Downloading, Installing, Finished, Failed };
    State state = State::Queued;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    std::string error;

    bool busy() const { return state == State::Connecting || state == State::Downloading || state == State::Installing; }
    bool finished() const { return state == State::Finished || state == State::Failed; }

    friend bool operator==(const DownloadStatus&, const DownloadStatus&) = default;
};

}  // namespace veltrana::settings::jobs

namespace veltrana::settings::jobs::download {

// The failure text of a cancelled download; the queue never shows it.
inline constexpr std::string_view cancelled_text = "已取消";

class SharedDownload {
public:
    explicit SharedDownload(Waker wake = {}) : wake_(std::move(wake)) {
        status_.state = DownloadStatus::State::Connecting;
    }

    DownloadStatus status() const {
        std::lock_guard lock(mutex_);
        return status_;
    }
    // Replaces the status, then wakes the window (outside the lock, so a
    // redraw never waits for this thread).
    void set_status(DownloadStatus status) {
        {
            std::lock_guard lock(mutex_);
            status_ = std::move(status);
        }
        if (wake_) wake_();
    }
    void cancel() { cancel_.store(true); }
    bool cancelled() const { return cancel_.load(); }

private:
    mutable std::mutex mutex_;
    DownloadStatus status_;
    Waker wake_;
    std::atomic<bool> cancel_{false};
};

}  // namespace veltrana::settings::jobs::download
