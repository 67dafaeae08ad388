// Launching the engine on Windows: integrity level, the installer's mutex,
// the session's launch mutex and the shell's start of the program beside
// the DLL.

#include <windows.h>
#include <shellapi.h>

#include "launch/launch.hpp"
#include "log/log.hpp"
#include "module.hpp"

#include <mutex>

namespace veltrana::tsf::launch {

namespace fs = std::filesystem;

namespace {

class MutexGuard final : public LaunchGuard {
public:
    explicit MutexGuard(HANDLE handle) : handle_(handle) {}
    ~MutexGuard() override { CloseHandle(handle_); }
    MutexGuard(const MutexGuard&) = delete;
    MutexGuard& operator=(const MutexGuard&) = delete;

private:
    HANDLE handle_;
};

class WindowsLauncher final : public Launcher {
public:
    bool ordinary_host() override {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
        DWORD size = 0;
        (void)GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &size);
        bool medium = false;
        if (size > 0 && size <= 4096) {
            std::string buffer(size, '\0');
            if (GetTokenInformation(token, TokenIntegrityLevel, buffer.data(), size, &size)) {
                const auto* label = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(buffer.data());
                const PUCHAR count = GetSidSubAuthorityCount(label->Label.Sid);
                if (count != nullptr && *count > 0) {
                    medium = *GetSidSubAuthority(label->Label.Sid, *count - 1) == SECURITY_MANDATORY_MEDIUM_RID;
                }
            }
        }
        CloseHandle(token);
        return medium;
    }

    bool installer_running() override {
        HANDLE installer = OpenMutexW(SYNCHRONIZE, FALSE, L"Global\\VeltranaInstaller");
        if (installer != nullptr) {
            CloseHandle(installer);
            return true;
        }
        // There but closed to this host: it exists all the same.
        return GetLastError() == ERROR_ACCESS_DENIED;
    }

    std::optional<fs::path> server_path() override { return launch::server_path(); }

    std::unique_ptr<LaunchGuard> lock_launch() override {
        HANDLE guard = CreateMutexW(nullptr, FALSE, L"Local\\VeltranaServerLaunch");
        if (guard == nullptr) return nullptr;
        if (GetLastError() == ERROR_ALREADY_EXISTS) {
            CloseHandle(guard);
            return nullptr;
        }
        return std::make_unique<MutexGuard>(guard);
    }

    int start(const fs::path& path) override {
        const std::wstring folder = path.parent_path().wstring();
        const auto result = reinterpret_cast<INT_PTR>(
            ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, folder.c_str(), SW_SHOWNORMAL));
        // The shell's answers above 32 mean started; the others are its
        // error numbers, never 0.
        return result > 32 ? 0 : static_cast<int>(result == 0 ? -1 : result);
    }
};

}  // namespace

std::optional<fs::path> server_path() {
    fs::path path = win::module_path();
    if (path.empty() || !path.has_filename()) return std::nullopt;
    return path.replace_filename(L"veltrana-server.exe");
}

LaunchOutcome launch_server() {
    static LaunchThrottle throttle;
    static std::mutex launcher_mutex;
    static WindowsLauncher launcher;
    std::lock_guard lock(launcher_mutex);
    return launch_server(launcher, throttle, base::clock::steady_now(),
                         [](std::string_view line) { log::write_log_line(line); });
}

// A program started through the shell leaves no handle here to close.
void collect_ended_server() {}

}  // namespace veltrana::tsf::launch
