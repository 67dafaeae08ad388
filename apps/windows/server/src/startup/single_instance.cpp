#include "startup/single_instance.hpp"

#include "veltrana-platform/pipe/identity.hpp"

#include <cerrno>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace veltrana::server::startup {

namespace fs = std::filesystem;
namespace identity = platform::pipe::identity;
using base::err;
using platform::IoError;

InstanceGuard InstanceGuard::acquire(const fs::path& path) {
    // Close-on-exec: a child (the clipboard application) must not inherit
    // the lock and keep the next engine out after this one has ended.
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return InstanceGuard(Outcome::Unavailable, -1, IoError::from_errno(errno));
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return InstanceGuard(Outcome::Acquired, fd);
        const int code = errno;
        if (code == EINTR) continue;
        ::close(fd);
        if (code == EWOULDBLOCK) return InstanceGuard(Outcome::Taken, -1);
        return InstanceGuard(Outcome::Unavailable, -1, IoError::from_errno(code));
    }
}

InstanceGuard::InstanceGuard(InstanceGuard&& other) noexcept
    : outcome_(other.outcome_), fd_(std::exchange(other.fd_, -1)), error_(std::move(other.error_)) {}

InstanceGuard& InstanceGuard::operator=(InstanceGuard&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        outcome_ = other.outcome_;
        fd_ = std::exchange(other.fd_, -1);
        error_ = std::move(other.error_);
    }
    return *this;
}

InstanceGuard::~InstanceGuard() {
    // The file stays: removing it would let a third process lock a fresh
    // file while a second one still holds the old, unlinked one.
    if (fd_ >= 0) ::close(fd_);
}

base::Result<fs::path, IoError> instance_lock_path() {
    auto dir = identity::runtime_dir();
    if (!dir) return err(std::move(dir).error());
    return *dir / ("VeltranaServer-" + std::to_string(identity::current_session_id()) + ".lock");
}

}  // namespace veltrana::server::startup
