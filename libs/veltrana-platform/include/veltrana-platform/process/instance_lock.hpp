#pragma once
// One running copy of a program per login session (the engine, the
// settings, the clipboard history). The guard is a lock file held with
// flock(2) for the life of the holder: the kernel lets go of it however the
// process ends, so a crashed program never keeps the next one out.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "veltrana-base/result.hpp"
#include "veltrana-platform/io_error.hpp"

namespace veltrana::platform::process {

class InstanceLock {
public:
    enum class Outcome : std::uint8_t {
        Held,         // this process is the one
        Taken,        // another process holds the lock
        Unavailable,  // no lock could be made (see `error`)
    };

    // Takes the lock at `path` without waiting. The file is made 0600 when
    // missing; a link planted at the name is not followed.
    static InstanceLock acquire(const std::filesystem::path& path);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    Outcome outcome() const { return outcome_; }
    bool held() const { return outcome_ == Outcome::Held; }
    // Why the lock is Unavailable.
    const IoError& error() const { return error_; }

private:
    InstanceLock(Outcome outcome, int fd, IoError error = {}) : outcome_(outcome), fd_(fd), error_(std::move(error)) {}
    Outcome outcome_ = Outcome::Unavailable;
    int fd_ = -1;
    IoError error_;
};

// <runtime dir>/<stem>-<session id>.lock: per login session, as the
// engine's pipe name is.
base::Result<std::filesystem::path, IoError> session_lock_path(std::string_view stem);

}  // namespace veltrana::platform::process
