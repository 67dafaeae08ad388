#pragma once
// The descriptor-level steps of the files that are appended to or locked in
// place rather than replaced whole.

#include "veltrana-platform/fs_util.hpp"
#include "veltrana-platform/io_error.hpp"

#include "veltrana-base/result.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace veltrana::learning::detail {

// Opens the file with `flags` (O_CLOEXEC added, mode 0600 when created:
// the records are the user's alone), creating its folders first (private).
// Only a plain file is opened, and never with a wait: a pipe or a device put
// in a record file's place is refused at once instead of stopping the engine.
inline base::Result<int, platform::IoError> open_in_folder(const std::filesystem::path& path, int flags) {
    if (path.has_parent_path()) {
        if (auto made = platform::fs_util::create_private_dirs(path.parent_path()); !made) {
            return base::err(std::move(made).error());
        }
    }
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0) return base::err(platform::IoError::from_errno(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return base::err(platform::IoError::from_errno(e));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return base::err(platform::IoError::other(path.string() + " is not a regular file"));
    }
    // Plain files never block; the flag only guarded the open.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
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
