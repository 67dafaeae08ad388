#pragma once
// The descriptor-level steps of the files that are appended to or locked in
// place rather than replaced whole.

#include "veltrana-platform/io_error.hpp"

#include "veltrana-base/result.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace veltrana::learning::detail {

// Opens the file with `flags` (O_CLOEXEC added, mode 0644 when created),
// creating its folder first.
inline base::Result<int, platform::IoError> open_in_folder(const std::filesystem::path& path, int flags) {
    std::error_code ec;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), ec);
        if (ec) return base::err(platform::IoError::from_code(ec));
    }
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) return base::err(platform::IoError::from_errno(errno));
    return fd;
}

// Writes all of `bytes`, going on after interrupted writes.
inline base::Result<void, platform::IoError> write_fully(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return base::err(platform::IoError::from_errno(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

}  // namespace veltrana::learning::detail
