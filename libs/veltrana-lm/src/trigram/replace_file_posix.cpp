/*
 * Bytes go into a temporary file that is synced and closed before it is renamed over the target,
 * so the target's name is not moved to data still waiting to be written. A failure up to and
 * including the rename leads to an unlink of the temporary file and is returned to the caller. The
 * folder sync comes last, and its outcome is not reported.
 */
#include "trigram/replace_file.hpp"

#include "veltrana-format/file.hpp"
#include "veltrana-format/file/error.hpp"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace veltrana::lm::trigram::detail {
namespace {

NgramWriteError errno_error(int code) { return NgramWriteError::io(format::file::FormatError::io_errno(code).detail()); }

int open_retrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do fd = ::open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

base::Result<void, NgramWriteError> write_synced(const std::filesystem::path& path, std::span<const std::byte> bytes) {
    const int fd = open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return base::err(errno_error(errno));
    std::size_t done = 0;
    // One call may take fewer bytes than asked: if 6 of 10 go out, the next starts at offset 6 and
    // asks for 4.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A return of 0 sets no errno, so EIO is used; errno is read before close can
            // overwrite it.
            const int code = n < 0 ? errno : EIO;
            ::close(fd);
            return base::err(errno_error(code));
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        const int code = errno;
        ::close(fd);
        return base::err(errno_error(code));
    }
    if (::close(fd) != 0) return base::err(errno_error(errno));
    return {};
}

}  // namespace

base::Result<void, NgramWriteError> replace_file(const std::filesystem::path& target,
                                                 std::span<const std::byte> bytes) {
    const auto temp = format::file::temp_path_for(target);
    auto written = write_synced(temp, bytes);
    if (written && ::rename(temp.c_str(), target.c_str()) != 0) written = base::err(errno_error(errno));
    if (!written) {
        ::unlink(temp.c_str());
        return written;
    }
    // The rename itself lasts only once the folder's entry is on the disk.
    const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // The target is already replaced here, so failing to open the folder does not fail the call.
    if (const int dir = open_retrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

}  // namespace veltrana::lm::trigram::detail
