#pragma once
// The desktop's light or dark preference for the engine's windows, read and
// followed through the toolkit's watcher of the settings portal; the
// display's poll loop learns of a change through a descriptor.

#include <atomic>
#include <memory>
#include <optional>

#include "tessaline/host/appearance.hpp"

namespace veltrana::server::ui::display {

// Dark only when the portal says so; light otherwise.
bool read_prefers_dark();

// Follows the portal's colour scheme as it changes: the descriptor turns
// readable when the scheme has changed.
class AppearanceWatcher {
public:
    // None without a session bus.
    static std::unique_ptr<AppearanceWatcher> start();
    ~AppearanceWatcher();
    AppearanceWatcher(const AppearanceWatcher&) = delete;
    AppearanceWatcher& operator=(const AppearanceWatcher&) = delete;

    int fd() const { return fd_; }
    // The scheme last signalled, once after each change; none when nothing
    // changed since the last call. Empties the descriptor.
    std::optional<bool> take_change();

private:
    AppearanceWatcher() = default;
    int fd_ = -1;
    // -1 unchanged, 0 light, 1 dark.
    std::atomic<int> changed_{-1};
    std::unique_ptr<tessaline::host::appearance::Watcher> watcher_;
};

}  // namespace veltrana::server::ui::display
