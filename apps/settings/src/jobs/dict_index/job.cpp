/*
 * Keeps the dictionary index in a mutex-guarded job that a background thread refreshes and other
 * threads read as copies. load_cached fills a new job from the cache file; start marks it Running
 * and launches run, which fetches, checks and stores the new list, then raises ended and calls the
 * waker. The cache file is rewritten only with bytes that read_index accepted. A failed fetch
 * changes the status but leaves the earlier list and its time in place.
 */
#include "jobs/dict_index/job.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "jobs/download/fetch.hpp"
#include "jobs/fd.hpp"
#include "jobs/download/sources.hpp"
#include "settings/text.hpp"
#include "veltrana-base/file/read.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-platform/fs_util.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"

#define LOG_TARGET "veltrana_settings::dict_index"

namespace veltrana::settings::jobs::dict_index {

namespace log = base::log;
using State = IndexStatus::State;

namespace {

std::optional<std::chrono::system_clock::time_point> modified_at(const std::filesystem::path& path) {
    std::error_code ec;
    const auto when = std::filesystem::last_write_time(path, ec);
    if (ec) return std::nullopt;
    // File times use their own clock, so the value is converted to the system clock and then cast
    // to that clock's tick length.
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(when));
}

}  // namespace

std::optional<std::filesystem::path> cache_path() {
    auto dirs = platform::UserDirs::locate();
    if (!dirs) return std::nullopt;
    return dirs->cache_dir() / "dict-index.json";
}

void save_cache(std::string_view bytes) {
    auto path = cache_path();
    if (!path) return;
    std::filesystem::path part = *path;
    // Replaces ".json" with ".json.part", giving "dict-index.json.part" in the same folder, as the
    // rename below needs source and target on one file system.
    part.replace_extension("json.part");
    auto fail = [&](const std::string& error) {
        VLOG_WARN(LOG_TARGET, "dictionary index cache not saved", log::field("path", path->string()),
                  log::field("error", error));
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
    };
    if (auto made = platform::fs_util::create_private_dirs(path->parent_path()); !made) {
        return fail(made.error().to_string());
    }
    // O_TRUNC clears what an interrupted save may have left, and O_NOFOLLOW makes the open fail if
    // the temporary name is a symbolic link.
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return fail(std::strerror(errno));
    // The data is flushed before the rename, so that a crash should not leave the final name on a
    // file whose contents never reached the disk.
    const bool written = jobs::fd::write_all(fd, bytes) && ::fsync(fd) == 0;
    // close may overwrite errno, so the value from a failed write or fsync is kept first.
    const int saved = errno;
    // close stands first in the condition so that it runs in either case. If writing failed, that
    // error is reported; otherwise the one from close.
    if (::close(fd) != 0 || !written) return fail(std::strerror(written ? errno : saved));
    std::error_code ec;
    std::filesystem::rename(part, *path, ec);
    if (ec) return fail(ec.message());
}

// A missing, oversized or unreadable cache is no error: each early return hands back the Idle job
// with an empty list. No lock is taken because nobody else holds the job yet.
std::shared_ptr<DictIndexJob> load_cached() {
    auto job = std::make_shared<DictIndexJob>();
    auto path = cache_path();
    if (!path) return job;
    auto bytes = base::file::read_regular(*path, max_document_bytes);
    if (!bytes) return job;
    auto entries = read_index(*bytes);
    if (!entries) return job;
    job->state.entries = std::move(*entries);
    job->state.fetched_at = modified_at(*path);
    return job;
}

void run(const std::shared_ptr<DictIndexJob>& job, const Waker& waker) {
    std::vector<std::string> addresses;
    for (const std::string& base : download::raw_sources(true)) addresses.push_back(base + "/index.json");
    std::vector<DictEntry> entries;
    // The callback returns a text when the body is no readable index and nothing when it is;
    // entries is filled only in the second case.
    auto fetched = download::fetch::fetch_first_blocking(addresses, [&](std::string_view body, std::size_t) {
        auto read = read_index(body);
        if (!read) return std::optional<std::string>(std::move(read).error());
        entries = std::move(*read);
        return std::optional<std::string>();
    });
    {
        // List, time and status change under one lock, so a snapshot cannot pair a new list with
        // an old status.
        std::lock_guard lock(job->mutex);
        if (fetched) {
            VLOG_INFO(LOG_TARGET, "dictionary index fetched", log::field("count", entries.size()));
            save_cache(fetched->body);
            job->state.entries = std::move(entries);
            job->state.fetched_at = std::chrono::system_clock::now();
            job->state.status = IndexStatus{State::Done, {}};
        } else {
            VLOG_WARN(LOG_TARGET, "dictionary index not fetched", log::field("error", fetched.error()));
            job->state.status = IndexStatus{State::Failed, std::move(fetched).error()};
        }
    }
    // Raised after the lock is released and the status is final, and before the waker, so a woken
    // poll sees a finished fetch.
    job->ended.store(true);
    if (waker) waker();
}

void start(const std::shared_ptr<DictIndexJob>& job, Waker waker) {
    {
        // Checking and setting Running under one lock lets just one of two simultaneous callers
        // start a thread. The other returns, and its waker is not kept.
        std::lock_guard lock(job->mutex);
        if (job->state.status.state == State::Running) return;
        job->state.status = IndexStatus{State::Running, {}};
    }
    try {
        std::thread([job, waker = std::move(waker)] { run(job, waker); }).detach();
    } catch (const std::system_error& e) {
        // The first lock ended with its block, so the mutex can be taken again. The waker is not
        // called on this path; status and ended carry the failure.
        std::lock_guard lock(job->mutex);
        job->state.status = IndexStatus{State::Failed, text("download.cant_start", {{"error", e.what()}})};
        job->ended.store(true);
    }
}

DictIndexState current_state(DictIndexJob& job) {
    std::lock_guard lock(job.mutex);
    return job.state;
}

// Returns a copy, because a fetch may replace the list as soon as the lock is released.
std::optional<DictEntry> find_entry(DictIndexJob& job, std::string_view id) {
    std::lock_guard lock(job.mutex);
    for (const DictEntry& e : job.state.entries) {
        if (e.id == id) return e;
    }
    return std::nullopt;
}

}  // namespace veltrana::settings::jobs::dict_index
