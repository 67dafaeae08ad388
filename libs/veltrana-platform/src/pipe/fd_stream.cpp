// The descriptor stream of POSIX systems, apart from the portable framing so
// that the framing also builds where there are no descriptors.

#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

#include "veltrana-platform/pipe/frame.hpp"

namespace veltrana::platform::pipe {

base::Result<std::size_t, IoError> FdStream::read(std::span<char> buffer) {
    for (;;) {
        ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) continue;
        // The peer went away: for the reader that is the end of the stream,
        // so a client that disconnects between frames ends in order.
        if (errno == EPIPE || errno == ECONNRESET) return std::size_t{0};
        return base::err(IoError::from_errno(errno));
    }
}

base::Result<std::size_t, IoError> FdStream::write(std::span<const char> bytes) {
    for (;;) {
        ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK) n = ::write(fd_, bytes.data(), bytes.size());
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) continue;
        return base::err(IoError::from_errno(errno));
    }
}

}  // namespace veltrana::platform::pipe
