#include "dispatch/reload/folder_watch.hpp"

#include <algorithm>
#include <sys/stat.h>
#include <utility>

namespace veltrana::server::dispatch::reload {

namespace fs = std::filesystem;

namespace {

// Time stamps have the kernel's tick, not the nanosecond: a change made in
// the tick of the last one may leave a folder's times as they were. A
// folder changed that recently is listed again at the next check, until its
// times are older than any tick.
constexpr std::chrono::seconds settle_time{2};

std::optional<FolderWatch::Stamp> stamp_of(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FolderWatch::Stamp{static_cast<std::uint64_t>(st.st_dev),
                              static_cast<std::uint64_t>(st.st_ino),
                              static_cast<std::uint32_t>(st.st_mode),
                              static_cast<std::uint64_t>(st.st_size),
                              std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec,
                              std::int64_t{st.st_ctim.tv_sec} * 1'000'000'000 + st.st_ctim.tv_nsec};
}

}  // namespace

bool FolderWatch::unchanged() const {
    if (!valid_) return false;
    for (const Seen& seen : folders_) {
        if (stamp_of(seen.path) != seen.stamp) return false;
    }
    for (const platform::scheme::FileStamp& file : files_) {
        if (platform::scheme::stamp_of(file.path) != file) return false;
    }
    return true;
}

void FolderWatch::watch(const std::vector<fs::path>& folders, std::chrono::system_clock::time_point now) {
    folders_.clear();
    files_.clear();
    valid_ = true;
    const std::int64_t settled =
        std::chrono::duration_cast<std::chrono::nanoseconds>((now - settle_time).time_since_epoch()).count();
    for (const fs::path& folder : folders) {
        fs::path at = folder;
        std::optional<Stamp> stamp = stamp_of(at);
        while (!stamp && at.has_relative_path() && at.parent_path() != at) {
            at = at.parent_path();
            stamp = stamp_of(at);
        }
        if (stamp && (stamp->modified_ns > settled || stamp->changed_ns > settled)) valid_ = false;
        const bool seen = std::any_of(folders_.begin(), folders_.end(), [&](const Seen& s) { return s.path == at; });
        if (!seen) folders_.push_back({std::move(at), stamp});
    }
}

void FolderWatch::found(std::vector<platform::scheme::FileStamp> files) { files_ = std::move(files); }

}  // namespace veltrana::server::dispatch::reload
