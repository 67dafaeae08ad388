#pragma once
// A folder's own metadata changes with every entry added, removed or
// renamed in it, so one metadata read of each folder a listing walked, and
// of each file it found, tells whether the listing would come out the same;
// the watcher reads its folders again only when one of them changed.

#include "veltrana-platform/scheme/stamps.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace veltrana::server::dispatch::reload {

class FolderWatch {
public:
    // Whether the folders of the last listing and the files it found look as
    // they did; false before the first listing.
    bool unchanged() const;
    // Before a listing of `folders`: their stamps as it will see them. A
    // missing folder is watched through its nearest existing ancestor,
    // which changes when the folder appears.
    void watch(const std::vector<std::filesystem::path>& folders,
               std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
    // After the listing: the files it found, looked at again by unchanged().
    void found(std::vector<platform::scheme::FileStamp> files);
    // The next check lists again.
    void forget() { valid_ = false; }

    // A folder's identity, type, size and change times, to the nanosecond.
    struct Stamp {
        std::uint64_t device = 0;
        std::uint64_t file = 0;
        std::uint32_t mode = 0;
        std::uint64_t size = 0;
        std::int64_t modified_ns = 0;
        std::int64_t changed_ns = 0;

        friend bool operator==(const Stamp&, const Stamp&) = default;
    };

private:
    struct Seen {
        std::filesystem::path path;
        std::optional<Stamp> stamp;
    };
    std::vector<Seen> folders_;
    std::vector<platform::scheme::FileStamp> files_;
    bool valid_ = false;
};

}  // namespace veltrana::server::dispatch::reload
