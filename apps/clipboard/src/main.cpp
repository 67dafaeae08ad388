// veltrana-clipboard: the clipboard history. Started by the user, its
// autostart entry, the engine ("--managed") or the settings ("--clear").

#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "clipboard_app/run.hpp"
#include "clipboard_app/startup.hpp"
#include "clipboard_app/system/neon/x11_glow.hpp"
#include "tessaline-i18n/catalog.hpp"
#include "veltrana-base/log/fault.hpp"
#include "veltrana-base/log/init.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-platform/process/instance_lock.hpp"
#include "veltrana-platform/process/program_log.hpp"

#define LOG_TARGET "veltrana_clipboard"

namespace {

namespace log = veltrana::base::log;
using namespace veltrana;
using platform::process::InstanceLock;

}  // namespace

int main(int argc, char** argv) {
    // A daily file in the local logs folder, as the other programs keep; the
    // console only when there is no such folder.
    log::Guard log_guard = platform::process::start_logging(
        {.program = "veltrana-clipboard", .console = log::Console::None, .without_folder = log::Console::Stderr});
    log::set_fault_target("veltrana_clipboard");
    log::install_terminate_handler();
    log::install_fatal_signal_log();

    std::vector<std::string_view> args;
    // Skips the program name. The views point into argv, which outlives them.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

    // Declared out here so that the lock filled in by the hook below stays held until main
    // returns, not just until the hook does.
    std::optional<InstanceLock> lock;
    clipboard_app::StartupHooks hooks;
    // A display without glow support is no failure: the demonstration then gets a NoGlow surface,
    // so it is handed a surface either way.
    hooks.neon_demo = [](bool success) {
        std::shared_ptr<clipboard_app::system::neon::GlowSurface> surface;
        if (auto glow = clipboard_app::system::neon::X11Glow::open_display()) {
            surface = std::move(*glow);
        } else {
            VLOG_WARN(LOG_TARGET, "no edge glow on this display", log::field("error", glow.error()));
            surface = std::make_shared<clipboard_app::system::neon::NoGlow>();
        }
        clipboard_app::system::neon::demonstrate(success, std::move(surface));
    };
    // True only when this process holds the lock. A missing lock path, an unavailable lock and one
    // already taken all return false, each with its own log entry.
    hooks.acquire_instance = [&lock] {
        // <runtime folder>/VeltranaClipboard-<session>.lock.
        auto path = platform::process::session_lock_path("VeltranaClipboard");
        if (!path) {
            VLOG_WARN(LOG_TARGET, "single-instance lock unavailable, leaving", log::field("error", path.error().to_string()));
            return false;
        }
        // The result is stored even when the lock was not obtained, since the outcome and the
        // error are read from it afterwards.
        lock.emplace(InstanceLock::acquire(*path));
        if (lock->outcome() == InstanceLock::Outcome::Unavailable)
            VLOG_WARN(LOG_TARGET, "single-instance lock unavailable, leaving",
                      log::field("error", lock->error().to_string()));
        if (lock->outcome() == InstanceLock::Outcome::Taken)
            VLOG_INFO(LOG_TARGET, "another clipboard history runs, leaving");
        return lock->held();
    };
    hooks.set_locale = [](const std::string& tag) { tessaline::i18n::catalog::set_locale(tag); };
    hooks.run = [](clipboard_app::RunInput input) { return clipboard_app::run(std::move(input)); };
    hooks.now_ms = clipboard_app::unix_now_ms;
    // Written by length, because a string_view need not end in a null character.
    hooks.write_error = [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); };
    // The hooks refer to the local lock, so they must not be used after this call returns; its
    // result is the exit code.
    return clipboard_app::clipboard_main(args, clipboard_app::StartupEnvironment::from_process(), hooks);
}
