#pragma once
// One clipboard program per login session. The guard is a lock file in the
// user's runtime folder held with flock(2): the kernel lets go of it however
// the process ends, so a crashed instance never keeps the next one out. A
// second start learns only that the lock is taken; the running instance is
// told nothing.

#include <filesystem>
#include <string>

#include "veltrana-base/result.hpp"
#include "veltrana-platform/io_error.hpp"

namespace veltrana::clipboard_app {

class InstanceLock {
public:
    enum class Outcome { Held, Taken, Unavailable };

    // Takes the lock at `path` without waiting.
    static InstanceLock acquire(const std::filesystem::path& path);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&&) = delete;
    InstanceLock(const InstanceLock&) = delete;
    ~InstanceLock();

    Outcome outcome() const { return outcome_; }
    // Why the lock is Unavailable.
    const std::string& error() const { return error_; }

private:
    InstanceLock(Outcome outcome, int fd, std::string error) : outcome_(outcome), fd_(fd), error_(std::move(error)) {}
    Outcome outcome_;
    int fd_ = -1;
    std::string error_;
};

// <runtime folder>/VeltranaClipboard-<session>.lock.
base::Result<std::filesystem::path, platform::IoError> instance_lock_path();

}  // namespace veltrana::clipboard_app
