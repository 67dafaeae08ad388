/*
 * Launches child programs without waiting for them, and collects their exit status in the
 * background. The path from sibling_program can be handed to spawn, and the pid spawn returns to
 * reap_when_it_ends. Failed system calls in the first two come back as an IoError.
 */
#include "process/spawn.hpp"

#include "veltrana-base/log/fault.hpp"

#include <cerrno>
#include <csignal>
#include <system_error>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace veltrana::server::process {

namespace fs = std::filesystem;
namespace log = base::log;
using base::err;
using platform::IoError;

// The pid must be a child of this process that nothing else waits for; its exit status is
// discarded.
void reap_when_it_ends(pid_t pid) {
    try {
        std::thread(log::guarded([pid] {
            int status = 0;
            // Only an interrupted wait is repeated; any other error ends the thread.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        })).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the child lingers once it has ended, nothing worse.
    }
}

base::Result<pid_t, IoError> spawn(const fs::path& program, const std::vector<std::string>& arguments) {
    posix_spawnattr_t attr;
    // The posix_spawn functions return the error number, so rc is used and not errno.
    if (int rc = ::posix_spawnattr_init(&attr); rc != 0) return err(IoError::from_errno(rc));
    // Declared after the successful init, so that every later return releases the attributes
    // exactly once.
    struct Destroy {
        posix_spawnattr_t* a;
        ~Destroy() { ::posix_spawnattr_destroy(a); }
    } destroy{&attr};
    // Blocked and ignored signals survive an exec; without this reset a child of a parent ignoring
    // SIGPIPE would ignore it too.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD}) sigaddset(&defaults, signal);
    ::posix_spawnattr_setsigmask(&attr, &none);
    ::posix_spawnattr_setsigdefault(&attr, &defaults);
    ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const std::string path = program.string();
    // argv points into these copies, so the vector must not change before the spawn call.
    std::vector<std::string> owned = arguments;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (std::string& argument : owned) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (int rc = ::posix_spawn(&pid, path.c_str(), nullptr, &attr, argv.data(), environ); rc != 0) {
        return err(IoError::from_errno(rc));
    }
    return pid;
}

base::Result<fs::path, IoError> sibling_program(std::string_view name) {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return err(IoError::from_errno(ec.value()));
    if (!self.has_parent_path()) return err(IoError::other("the engine program's folder is unknown"));
    // Whether the program exists is not checked; an absolute name would replace the folder.
    return self.parent_path() / name;
}

}  // namespace veltrana::server::process
