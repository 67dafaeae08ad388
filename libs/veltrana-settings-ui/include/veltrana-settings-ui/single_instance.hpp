#pragma once
// One settings window per user session. The first process holds a lock file
// in the user's runtime folder (flock, released by the kernel however the
// process ends) and listens on a socket beside it; a second start finds the
// lock taken, asks the first to come to the front over that socket, and
// ends.

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "veltrana-platform/process/instance_lock.hpp"

namespace veltrana::settings_ui {

// The folder of the lock and the socket: $XDG_RUNTIME_DIR, else a private
// folder under the system's temporary folder named after the user id.
std::filesystem::path runtime_folder();

class SingleInstance {
public:
    enum class Outcome { First, Raised, AlreadyRunning, Unguarded };

    // Takes the lock in `folder`; when another process has it, sends it the
    // raise request.
    static SingleInstance acquire(const std::filesystem::path& folder);
    SingleInstance(SingleInstance&&) noexcept;
    SingleInstance& operator=(SingleInstance&&) = delete;
    ~SingleInstance();

    Outcome outcome() const { return outcome_; }
    bool may_run() const { return outcome_ == Outcome::First || outcome_ == Outcome::Unguarded; }

    // The first process: calls `on_raise` on a thread of its own for every
    // raise request until the object goes.
    void listen(std::function<void()> on_raise);

private:
    SingleInstance() = default;
    Outcome outcome_ = Outcome::Unguarded;
    std::optional<platform::process::InstanceLock> lock_;
    int listen_fd_ = -1;
    std::filesystem::path socket_path_;
    std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
    std::thread listener_;
};

}  // namespace veltrana::settings_ui
