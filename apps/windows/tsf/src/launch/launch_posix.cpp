// Launching on POSIX systems: posix_spawn of the engine, guarded by an
// flock(2)d lock file in the runtime folder.
#include "launch/launch.hpp"
#include "launch/posix_launcher.hpp"

#include "log/log.hpp"
#include "veltrana-platform/pipe/identity.hpp"

#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include <link.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace veltrana::tsf::launch {

namespace fs = std::filesystem;

namespace {

// The process's one launcher, which alone knows the engine it started.
struct SystemLauncher {
    LaunchThrottle throttle;
    std::mutex mutex;
    PosixLauncher launcher;
};

SystemLauncher& system_launcher() {
    static SystemLauncher shared;
    return shared;
}

}  // namespace

LaunchOutcome launch_server() {
    auto& shared = system_launcher();
    std::lock_guard lock(shared.mutex);
    return launch_server(shared.launcher, shared.throttle, base::clock::steady_now(),
                         [](std::string_view line) { log::write_log_line(line); });
}

void collect_ended_server() {
    auto& shared = system_launcher();
    std::lock_guard lock(shared.mutex);
    shared.launcher.collect_ended();
}

namespace {

struct ModuleSearch {
    std::uintptr_t address = 0;
    std::optional<fs::path> path;
};

// Which loaded object holds `address`: the main program has no name of its
// own there (and dladdr would only repeat argv[0], a name that may have been
// found through PATH), so it is read from /proc/self/exe.
int find_module(dl_phdr_info* info, std::size_t, void* data) {
    auto* search = static_cast<ModuleSearch*>(data);
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD) continue;
        const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        if (search->address < start || search->address - start >= segment.p_memsz) continue;
        std::error_code ec;
        if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0') {
            fs::path exe = fs::read_symlink("/proc/self/exe", ec);
            if (!ec) search->path = std::move(exe);
        } else {
            fs::path module = fs::weakly_canonical(fs::path(info->dlpi_name), ec);
            if (!ec) search->path = std::move(module);
        }
        return 1;
    }
    return 0;
}

}  // namespace

std::optional<fs::path> server_path() {
    // Any function of this library names the module it was loaded from.
    ModuleSearch search;
    search.address = reinterpret_cast<std::uintptr_t>(&launch_lock_path);
    ::dl_iterate_phdr(&find_module, &search);
    if (!search.path || !search.path->is_absolute() || !search.path->has_filename()) return std::nullopt;
    return search.path->replace_filename(server_file_name);
}

std::optional<fs::path> launch_lock_path() {
    namespace identity = platform::pipe::identity;
    auto dir = identity::runtime_dir();
    if (!dir) return std::nullopt;
    return *dir / ("VeltranaServerLaunch-" + std::to_string(identity::current_session_id()) + ".lock");
}

namespace {

class FlockGuard final : public LaunchGuard {
public:
    explicit FlockGuard(int fd) : fd_(fd) {}
    ~FlockGuard() override { ::close(fd_); }
    FlockGuard(const FlockGuard&) = delete;
    FlockGuard& operator=(const FlockGuard&) = delete;

private:
    int fd_;
};

}  // namespace

PosixLauncher::PosixLauncher(std::optional<fs::path> lock_path, std::optional<fs::path> server)
    : lock_path_(std::move(lock_path)), server_(std::move(server)) {}

PosixLauncher::~PosixLauncher() { collect_ended(); }

bool PosixLauncher::ordinary_host() {
    // The engine inherits the host's rights: a host running with borrowed
    // (set-user-id or set-group-id) rights would start an engine with rights
    // the user does not have. A user's own root session is its own level.
    return ::geteuid() == ::getuid() && ::getegid() == ::getgid();
}

bool PosixLauncher::installer_running() {
    // The Linux packages are installed by the package manager, which has no
    // marker of its own for a running installation.
    return false;
}

std::optional<fs::path> PosixLauncher::server_path() {
    if (server_) return server_;
    return launch::server_path();
}

std::unique_ptr<LaunchGuard> PosixLauncher::lock_launch() {
    const auto path = lock_path_ ? lock_path_ : launch_lock_path();
    if (!path) return nullptr;
    // Close-on-exec: the engine started under the guard must not keep it.
    int fd = -1;
    do {
        fd = ::open(path->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return nullptr;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return std::make_unique<FlockGuard>(fd);
        if (errno == EINTR) continue;
        // The file stays: removing it would let a third host lock a fresh
        // file while a second still holds the old one.
        ::close(fd);
        return nullptr;
    }
}

void PosixLauncher::collect_ended() {
    if (child_ > 0 && ::waitpid(child_, nullptr, WNOHANG) != 0) child_ = -1;
}

int PosixLauncher::start(const fs::path& path) {
    collect_ended();
    posix_spawn_file_actions_t actions;
    if (int rc = ::posix_spawn_file_actions_init(&actions); rc != 0) return rc;
    posix_spawnattr_t attributes;
    if (int rc = ::posix_spawnattr_init(&attributes); rc != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        return rc;
    }
    int rc = 0;
    // The engine runs in the background: no share of the host's terminal,
    // and its own session, so that the host's terminal signals (Ctrl-C)
    // do not end it.
    for (int fd = 0; fd <= 2 && rc == 0; ++fd) {
        rc = ::posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    const fs::path folder = path.parent_path();
    if (rc == 0 && !folder.empty()) rc = ::posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    if (rc == 0) rc = ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    if (rc == 0) {
        std::string program = path.string();
        std::vector<char*> argv{program.data(), nullptr};
        pid_t pid = -1;
        rc = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
        if (rc == 0) child_ = pid;
    }
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    return rc;
}

}  // namespace veltrana::tsf::launch
