#pragma once
// The download queue of the settings window: at most one download runs,
// the others wait in order; the last failure of each target is kept so that
// a page can offer a retry; a finished download is handed back to the
// settings model once, by poll. Used only on the window thread; the running
// job shares nothing with it but its SharedDownload.

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "jobs/download/request.hpp"
#include "jobs/download/status.hpp"

namespace veltrana::settings::jobs::download {

class Downloads {
public:
    // Runs one job to its end on the thread it is given.
    using Runner = std::function<void(const DownloadRequest&, const std::filesystem::path& downloads,
                                      const std::shared_ptr<SharedDownload>&)>;
    // Starts `body` on a thread of its own; the error text when the system
    // refuses one.
    using ThreadStarter = std::function<std::optional<std::string>(std::function<void()> body)>;

    // The real job on detached threads named "veltrana-download".
    Downloads();
    Downloads(Runner runner, ThreadStarter starter);

    // Queues the request, or starts it when nothing runs; the failure text
    // when it cannot start. The same target already queued or running is
    // left alone. A finished job that the poll has not collected yet is
    // collected first, so that its outcome is never lost.
    std::optional<std::string> enqueue(DownloadRequest request, Waker waker);

    // The running or last started job's target and status.
    std::optional<std::pair<DownloadTarget, DownloadStatus>> current() const;
    // The running job's status while it is busy.
    std::optional<DownloadStatus> running_status() const;
    // The current job's status, Queued for a waiting one, the kept failure,
    // else none.
    std::optional<DownloadStatus> status_of(const DownloadTarget& target) const;

    // Drops a waiting request; else asks the running one of that target to stop.
    void cancel(const DownloadTarget& target);

    // Collects a finished job and starts the next waiting one; the targets
    // that finished successfully since the last poll, in order.
    std::vector<DownloadTarget> poll();

private:
    struct Waiting {
        DownloadRequest request;
        Waker waker;
    };
    struct Current {
        DownloadTarget target;
        std::shared_ptr<SharedDownload> shared;
    };

    std::optional<std::string> start(DownloadRequest request, Waker waker);
    // Moves a finished current job into done_ or failures_.
    void collect();

    Runner runner_;
    ThreadStarter starter_;
    std::deque<Waiting> waiting_;
    std::vector<std::pair<DownloadTarget, std::string>> failures_;
    std::optional<Current> current_;
    std::vector<DownloadTarget> done_;
};

}  // namespace veltrana::settings::jobs::download
