#pragma once
// The Linux launcher: posix_spawn of the engine, guarded by an flock(2)d
// lock file in the runtime folder that stands for the session's named mutex.

#include "launch/launch.hpp"

namespace veltrana::tsf::launch {

class PosixLauncher final : public Launcher {
public:
    // `lock_path` none: the session's lock file in the runtime folder.
    explicit PosixLauncher(std::optional<std::filesystem::path> lock_path = std::nullopt,
                           std::optional<std::filesystem::path> server = std::nullopt);
    ~PosixLauncher() override;

    bool ordinary_host() override;
    bool installer_running() override;
    std::optional<std::filesystem::path> server_path() override;
    std::unique_ptr<LaunchGuard> lock_launch() override;
    int start(const std::filesystem::path& path) override;

    // The process id of the last engine started, or -1.
    int last_child() const { return child_; }
    // Collects the last engine started once it has ended, so that it stays
    // no zombie for as long as the host runs; a running one is left alone.
    void collect_ended();

private:

    std::optional<std::filesystem::path> lock_path_;
    std::optional<std::filesystem::path> server_;
    int child_ = -1;
};

// <runtime dir>/VeltranaServerLaunch-<session>.lock; none without a runtime
// folder.
std::optional<std::filesystem::path> launch_lock_path();

}  // namespace veltrana::tsf::launch
