#include "clipboard/clipboard_process.hpp"

#include "process/spawn.hpp"

#include "veltrana-base/log/fault.hpp"
#include "veltrana-base/log/log.hpp"

#include <cerrno>
#include <string>

#include <sys/wait.h>

namespace veltrana::server::clipboard_process {

namespace fs = std::filesystem;
namespace log = base::log;
using base::err;
using platform::IoError;

namespace {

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

}  // namespace

base::Result<fs::path, IoError> clipboard_program() { return process::sibling_program(program_name); }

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
        if (child_) process::reap_when_it_ends(*child_);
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
    auto started = process::spawn(*program, {std::string(managed_argument)});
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
