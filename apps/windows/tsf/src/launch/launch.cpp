#include "launch/launch.hpp"

#include "log/log.hpp"

#include <string>

namespace veltrana::tsf::launch {

bool LaunchThrottle::pass(base::clock::SteadyTime now) {
    std::lock_guard lock(mutex_);
    if (last_launch_attempt_ &&
        std::chrono::duration_cast<std::chrono::seconds>(now - *last_launch_attempt_) < launch_interval) {
        return false;
    }
    last_launch_attempt_ = now;
    return true;
}

LaunchOutcome launch_server(Launcher& launcher, LaunchThrottle& throttle, base::clock::SteadyTime now,
                            base::FunctionRef<void(std::string_view)> log) {
    if (!throttle.pass(now)) return LaunchOutcome::Skipped;
    if (!launcher.ordinary_host()) {
        log("宿主进程不是普通桌面应用（完整性级别非 Medium），不拉起 Server");
        return LaunchOutcome::Refused;
    }
    if (launcher.installer_running()) {
        log("安装程序正在运行，不拉起 Server");
        return LaunchOutcome::Refused;
    }
    const auto path = launcher.server_path();
    if (!path) {
        log("找不到与 DLL 同目录的 veltrana-server.exe，不拉起");
        return LaunchOutcome::Refused;
    }
    // Held only while the start is requested; the engine keeps a second
    // copy of itself out on its own.
    const auto guard = launcher.lock_launch();
    if (!guard) return LaunchOutcome::Skipped;
    const int result = launcher.start(*path);
    if (result != 0) {
        log("启动 veltrana-server 失败，返回值 " + std::to_string(result));
        return LaunchOutcome::Refused;
    }
    log("已请求启动 veltrana-server");
    return LaunchOutcome::Requested;
}

}  // namespace veltrana::tsf::launch
