#include "veltrana-core/engine/workers/thread.hpp"

#include "veltrana-base/log/fault.hpp"

#include <string>
#include <system_error>
#include <utility>

#if defined(__linux__)
#include <pthread.h>
#endif

namespace veltrana::core::engine::workers {

namespace {

void name_this_thread(const std::string& name) {
#if defined(__linux__)
    // The kernel keeps 15 bytes of a thread name; a longer one is refused whole.
    (void)pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
#else
    (void)name;
#endif
}

}  // namespace

std::optional<std::thread::id> start_detached(std::string_view name, std::function<void()> body) {
    try {
        std::thread thread([name = std::string(name), body = std::move(body)]() mutable {
            const base::log::SignalStack stack;
            name_this_thread(name);
            base::log::run_guarded(body);
            // Whatever the body held (channel ends, the model) goes with it here.
            body = nullptr;
        });
        const std::thread::id id = thread.get_id();
        thread.detach();
        return id;
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

}  // namespace veltrana::core::engine::workers
