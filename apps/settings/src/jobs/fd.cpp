/*
 * Wraps the POSIX close, write and read calls so that callers see a transfer as complete, ended or
 * failed, with errno left for them to report.
 */
#include "jobs/fd.hpp"

#include <cerrno>
#include <unistd.h>

namespace veltrana::settings::jobs::fd {

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

int Fd::close_checked() {
    const int rc = fd_ >= 0 ? ::close(fd_) : 0;
    // Forgotten even when close fails, so that the destructor cannot close a number that may by
    // then belong to another file.
    fd_ = -1;
    return rc;
}

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        // Without progress the loop would not end, and write has set no errno for the caller.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

ssize_t read_full(int fd, char* out, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, out + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

}  // namespace veltrana::settings::jobs::fd
