#pragma once
// Change stamps of user files. The engine process keeps the stamps of the
// files a table was built from and builds it again only when a new listing
// differs, so that a reload never re-reads what did not change.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace veltrana::platform::scheme {

struct FileStamp {
    std::filesystem::path path;
    std::filesystem::file_time_type modified;
    std::uintmax_t size = 0;
    // Which file the path named (device and file number): a file renamed
    // over another of the same size and time is still a new file.
    std::uint64_t device = 0;
    std::uint64_t file = 0;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of a file (links followed); none when its metadata cannot be read.
std::optional<FileStamp> stamp_of(const std::filesystem::path& path);

// Stamps of the paths, in their order; unreadable ones are left out.
std::vector<FileStamp> stamps_of(const std::vector<std::filesystem::path>& paths);

}  // namespace veltrana::platform::scheme
