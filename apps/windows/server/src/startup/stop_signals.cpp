#include "startup/stop_signals.hpp"

#include "veltrana-base/log/fault.hpp"
#include "veltrana-base/log/log.hpp"

#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include <pthread.h>

namespace veltrana::server::startup {

namespace log = base::log;

namespace {

sigset_t stop_set() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

std::string_view name_of(int signal) { return signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : "other"; }

}  // namespace

void block_stop_signals() {
    const sigset_t set = stop_set();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void watch_stop_signals(std::function<void(int)> on_stop) {
    try {
        std::thread(log::guarded([on_stop = std::move(on_stop)] {
            const sigset_t set = stop_set();
            bool stopping = false;
            for (;;) {
                int signal = 0;
                if (::sigwait(&set, &signal) != 0) continue;
                if (!stopping) {
                    stopping = true;
                    VLOG_INFO("veltrana_server::startup", "Stop requested", log::field("signal", name_of(signal)));
                    on_stop(signal);
                    continue;
                }
                VLOG_WARN("veltrana_server::startup", "Stop requested again, exiting at once",
                          log::field("signal", name_of(signal)));
                log::flush();
                std::_Exit(1);
            }
        })).detach();
    } catch (const std::system_error& e) {
        // Without the watcher the blocked signals would be lost; take the
        // system's default (the process ends) rather than be unstoppable.
        const std::string why = e.what();
        VLOG_WARN("veltrana_server::startup", "Cannot watch for stop signals", log::field("error", why));
        const sigset_t set = stop_set();
        ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    }
}

}  // namespace veltrana::server::startup
