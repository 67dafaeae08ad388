#pragma once
// One engine process per user and login session. The guard is a lock file
// in the user's runtime folder, held with flock(2) for the life of the
// process: the kernel lets go of it however the process ends, so a crashed
// engine never keeps the next one out.

#include "veltrana-base/result.hpp"
#include "veltrana-platform/io_error.hpp"

#include <cstdint>
#include <filesystem>

namespace veltrana::server::startup {

class InstanceGuard {
public:
    enum class Outcome : std::uint8_t {
        Acquired,     // this process is the one
        Taken,        // another process holds the lock
        Unavailable,  // no lock could be made; the process goes on unguarded
    };

    // Takes the lock at `path` without waiting.
    static InstanceGuard acquire(const std::filesystem::path& path);

    InstanceGuard(InstanceGuard&& other) noexcept;
    InstanceGuard& operator=(InstanceGuard&& other) noexcept;
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;
    ~InstanceGuard();

    Outcome outcome() const { return outcome_; }
    // Why the lock is Unavailable.
    const platform::IoError& error() const { return error_; }

private:
    InstanceGuard(Outcome outcome, int fd, platform::IoError error = {})
        : outcome_(outcome), fd_(fd), error_(std::move(error)) {}
    Outcome outcome_ = Outcome::Unavailable;
    int fd_ = -1;
    platform::IoError error_;
};

// <runtime dir>/VeltranaServer-<session>.lock: per login session, as the
// pipe's name is.
base::Result<std::filesystem::path, platform::IoError> instance_lock_path();

}  // namespace veltrana::server::startup
