#include "clipboard/clipboard_process.hpp"

#include "veltrana-base/log/fault.hpp"
#include "veltrana-base/log/log.hpp"

#include <cerrno>
#include <csignal>
#include <string>
#include <system_error>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace veltrana::server::clipboard_process {

namespace fs = std::filesystem;
namespace log = base::log;
using base::err;
using platform::IoError;

namespace {

// A child that is no longer tracked is still ours to reap: once it ends it
// would otherwise stay behind as a zombie for the engine's whole life.
void reap_when_it_ends(pid_t pid) {
    try {
        std::thread(log::guarded([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        })).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the child lingers once it has ended, nothing worse.
    }
}

// Whether the child has ended (and is reaped); a failed question counts as
// ended, so that a new child is started.
bool has_ended(pid_t pid) {
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == 0) return false;
        if (r < 0 && errno == EINTR) continue;
        return true;
    }
}

base::Result<pid_t, IoError> spawn(const fs::path& program) {
    posix_spawnattr_t attr;
    if (int rc = ::posix_spawnattr_init(&attr); rc != 0) return err(IoError::from_errno(rc));
    struct Destroy {
        posix_spawnattr_t* a;
        ~Destroy() { ::posix_spawnattr_destroy(a); }
    } destroy{&attr};
    // The engine keeps its stop signals blocked for its own watcher thread;
    // the child starts with nothing blocked and the usual dispositions.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD}) sigaddset(&defaults, signal);
    ::posix_spawnattr_setsigmask(&attr, &none);
    ::posix_spawnattr_setsigdefault(&attr, &defaults);
    ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const std::string path = program.string();
    std::string argument(managed_argument);
    char* argv[] = {const_cast<char*>(path.c_str()), argument.data(), nullptr};
    pid_t pid = 0;
    if (int rc = ::posix_spawn(&pid, path.c_str(), nullptr, &attr, argv, environ); rc != 0) {
        return err(IoError::from_errno(rc));
    }
    return pid;
}

}  // namespace

base::Result<fs::path, IoError> clipboard_program() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return err(IoError::from_errno(ec.value()));
    if (!self.has_parent_path()) return err(IoError::other("the engine program's folder is unknown"));
    return self.parent_path() / program_name;
}

void ClipboardLauncher::start(bool enabled) {
    std::lock_guard lock(mutex_);
    if (poisoned_) return;
    try {
        start_locked(enabled);
    } catch (...) {
        poisoned_ = true;
        throw;
    }
}

void ClipboardLauncher::start_locked(bool enabled) {
    if (!enabled) {
        if (child_) reap_when_it_ends(*child_);
        child_.reset();
        return;
    }
    if (child_ && !has_ended(*child_)) return;

    auto program = program_();
    if (!program) {
        const std::string why = program.error().to_string();
        VLOG_WARN("veltrana_server::clipboard_process", "cannot start clipboard process", log::field("error", why));
        return;
    }
    auto started = spawn(*program);
    if (!started) {
        const std::string why = started.error().to_string();
        VLOG_WARN("veltrana_server::clipboard_process", "cannot start clipboard process", log::field("error", why));
        return;
    }
    // The previous child, when there was one, has ended and been reaped.
    child_ = *started;
}

std::optional<pid_t> ClipboardLauncher::tracked() const {
    std::lock_guard lock(mutex_);
    return child_;
}

void start_clipboard_app(bool enabled) {
    static ClipboardLauncher launcher;
    launcher.start(enabled);
}

}  // namespace veltrana::server::clipboard_process
