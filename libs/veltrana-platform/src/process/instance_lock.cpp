#include "veltrana-platform/process/instance_lock.hpp"

#include <cerrno>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "veltrana-platform/pipe/identity.hpp"

namespace veltrana::platform::process {

namespace fs = std::filesystem;
namespace identity = pipe::identity;

InstanceLock InstanceLock::acquire(const fs::path& path) {
    // Close-on-exec: a child (the engine starts the clipboard history, that
    // one the settings) must not inherit the lock and keep the next copy of
    // this program out after this one has ended.
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return InstanceLock(Outcome::Unavailable, -1, IoError::from_errno(errno));
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return InstanceLock(Outcome::Held, fd);
        const int code = errno;
        if (code == EINTR) continue;
        ::close(fd);
        if (code == EWOULDBLOCK) return InstanceLock(Outcome::Taken, -1);
        return InstanceLock(Outcome::Unavailable, -1, IoError::from_errno(code));
    }
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : outcome_(other.outcome_), fd_(std::exchange(other.fd_, -1)), error_(std::move(other.error_)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        outcome_ = other.outcome_;
        fd_ = std::exchange(other.fd_, -1);
        error_ = std::move(other.error_);
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    // The file stays: removing it would let a third process lock a fresh
    // file while a second one still holds the old, unlinked one.
    if (fd_ >= 0) ::close(fd_);
}

base::Result<fs::path, IoError> session_lock_path(std::string_view stem) {
    auto dir = identity::runtime_dir();
    if (!dir) return base::err(std::move(dir).error());
    return *dir / (std::string(stem) + "-" + std::to_string(identity::current_session_id()) + ".lock");
}

}  // namespace veltrana::platform::process
