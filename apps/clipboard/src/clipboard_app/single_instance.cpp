#include "clipboard_app/single_instance.hpp"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "veltrana-platform/pipe/identity.hpp"

namespace veltrana::clipboard_app {

namespace fs = std::filesystem;
namespace identity = platform::pipe::identity;
using platform::IoError;

InstanceLock InstanceLock::acquire(const fs::path& path) {
    // Close-on-exec: the settings program started from here must not keep
    // the lock after this instance ends.
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return InstanceLock(Outcome::Unavailable, -1, IoError::from_errno(errno).to_string());
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return InstanceLock(Outcome::Held, fd, {});
        const int code = errno;
        if (code == EINTR) continue;
        ::close(fd);
        if (code == EWOULDBLOCK) return InstanceLock(Outcome::Taken, -1, {});
        return InstanceLock(Outcome::Unavailable, -1, IoError::from_errno(code).to_string());
    }
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : outcome_(other.outcome_), fd_(std::exchange(other.fd_, -1)), error_(std::move(other.error_)) {}

InstanceLock::~InstanceLock() {
    // The file stays: removing it would let a third start lock a fresh file
    // while a second one still holds the unlinked old one.
    if (fd_ >= 0) ::close(fd_);
}

base::Result<fs::path, IoError> instance_lock_path() {
    auto dir = identity::runtime_dir();
    if (!dir) return base::err(std::move(dir).error());
    return *dir / ("VeltranaClipboard-" + std::to_string(identity::current_session_id()) + ".lock");
}

}  // namespace veltrana::clipboard_app
