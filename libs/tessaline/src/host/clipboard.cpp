/*
 * Routes clipboard reads and writes to one installed backend, guarded by one mutex. The lock is
 * held during the backend's own call, so its get and set must not call install, read_text or
 * write_text on the same thread: the mutex is not recursive.
 */
#include "tessaline/host/clipboard.hpp"

#include <mutex>

#include "veltrana-base/log/log.hpp"

namespace tessaline::host::clipboard {
namespace log = veltrana::base::log;
namespace {

std::mutex& lock() {
    static std::mutex m;
    return m;
}
// Built on first use, so install can run even during static initialisation.
std::shared_ptr<Backend>& slot() {
    static std::shared_ptr<Backend> b;
    return b;
}

}  // namespace

// Replaces the previous backend; a null one turns reads into nullopt and writes into no-ops.
void install(std::shared_ptr<Backend> backend) {
    std::lock_guard guard(lock());
    slot() = std::move(backend);
}

std::optional<std::string> read_text() {
    std::lock_guard guard(lock());
    if (!slot()) return std::nullopt;
    auto text = slot()->get();
    if (!text) {
        VLOG_WARN("tessaline::host::clipboard", "读剪贴板失败", log::field("error", text.error()));
        return std::nullopt;
    }
    // Empty text, a failed read and a missing backend look the same to the caller.
    if (text->empty()) return std::nullopt;
    return std::move(*text);
}

void write_text(const std::string& text) {
    std::lock_guard guard(lock());
    if (!slot()) return;
    // A failure is logged but not reported to the caller.
    if (auto done = slot()->set(text); !done)
        VLOG_WARN("tessaline::host::clipboard", "写剪贴板失败", log::field("error", done.error()));
}

}  // namespace tessaline::host::clipboard
