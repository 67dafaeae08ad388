#pragma once
// Starting the engine when the text service finds none. The text service is
// loaded into every program that takes text input, so the launch is guarded:
// at most one attempt every 5 seconds per host process, only from ordinary
// hosts (not elevated, no borrowed rights), never while the installer runs, and never from two
// hosts of one session at the same moment.
//
// What the system provides sits behind Launcher; launch_server holds the
// rules, so that they can be driven with a fake launcher and a fake clock.

#include "veltrana-base/clock/clock.hpp"
#include "veltrana-base/function_ref.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace veltrana::tsf::launch {

enum class LaunchOutcome : std::uint8_t {
    Requested,  // the start was requested
    Skipped,    // no attempt now: throttled, or another host is launching
    Refused,    // launching is not allowed from this host, or it failed
};

// The engine's file name, in the text service's own folder.
inline constexpr std::string_view server_file_name = "veltrana-server";

inline constexpr std::chrono::seconds launch_interval{5};

// Lets one attempt through in any launch_interval. The time is taken before
// any other check, so refused attempts count as well.
class LaunchThrottle {
public:
    // Whether an attempt may go on at `now`; records `now` when it may.
    bool pass(base::clock::SteadyTime now);

private:
    std::mutex mutex_;
    std::optional<base::clock::SteadyTime> last_launch_attempt_;
};

// Held while one host of the session starts the engine.
class LaunchGuard {
public:
    virtual ~LaunchGuard() = default;
};

// The system's side of a launch.
class Launcher {
public:
    virtual ~Launcher() = default;
    // Whether this host runs as an ordinary desktop program, with the
    // user's own rights.
    virtual bool ordinary_host() = 0;
    // Whether the installer is running.
    virtual bool installer_running() = 0;
    // The engine's path next to the text service; none when unknown.
    virtual std::optional<std::filesystem::path> server_path() = 0;
    // The session's launch guard; none when another host holds it or it
    // cannot be made.
    virtual std::unique_ptr<LaunchGuard> lock_launch() = 0;
    // Starts the engine at `path` with its folder as the working folder;
    // 0 when the start was requested, else the system's error number.
    virtual int start(const std::filesystem::path& path) = 0;
};

// The rules, in order: throttle, host, installer, path, guard, start.
// Refusals and the start are reported through `log`.
LaunchOutcome launch_server(Launcher& launcher, LaunchThrottle& throttle, base::clock::SteadyTime now,
                            base::FunctionRef<void(std::string_view)> log);

// With the process's throttle and clock, the system's launcher and the text
// service's log.
LaunchOutcome launch_server();

// Collects the engine launch_server() started once it has ended, so that a
// long-running host keeps no zombie of it; nothing where ended processes
// leave none. Cheap: the text service's timer calls it.
void collect_ended_server();

// The engine's path: the folder of the text service's own module (the
// shared library, or the program it is linked into) with the file name
// replaced by server_file_name.
std::optional<std::filesystem::path> server_path();

}  // namespace veltrana::tsf::launch
