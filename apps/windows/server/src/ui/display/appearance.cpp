/*
 * Reads the desktop's light or dark preference on request and carries later changes from the
 * toolkit's callback to the thread that polls. The callback stores the new value in an atomic,
 * then raises an eventfd; take_change empties the eventfd, then takes the value.
 */
#include "ui/display/appearance.hpp"

#include "veltrana-base/log/log.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace veltrana::server::ui::display {

namespace appearance = tessaline::host::appearance;

bool read_prefers_dark() { return appearance::read_desktop_appearance().dark(); }

std::unique_ptr<AppearanceWatcher> AppearanceWatcher::start() {
    std::unique_ptr<AppearanceWatcher> self(new AppearanceWatcher());
    self->fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (self->fd_ < 0) return nullptr;
    // The accent is no concern of the engine's windows.
    self->watcher_ = appearance::Watcher::start([raw = self.get()](const appearance::Change& change) {
        if (change.key != appearance::Change::Key::ColorScheme) return;
        // Stored before the write, so a reader woken by the descriptor finds the value.
        raw->changed_.store(change.color_scheme == appearance::prefer_dark ? 1 : 0);
        const std::uint64_t one = 1;
        (void)!::write(raw->fd_, &one, sizeof one);
    });
    if (!self->watcher_) {
        VLOG_INFO("ui::display", "会话总线连不上，不跟随桌面的深浅色变化");
        return nullptr;
    }
    return self;
}

AppearanceWatcher::~AppearanceWatcher() {
    // The watcher's thread ends before the descriptor it writes closes.
    watcher_.reset();
    if (fd_ >= 0) ::close(fd_);
}

std::optional<bool> AppearanceWatcher::take_change() {
    std::uint64_t count = 0;
    (void)!::read(fd_, &count, sizeof count);
    // Taken after the read: the other way round, a change landing in between would lose its
    // wake-up. Dark then light before one call gives a single false.
    const int changed = changed_.exchange(-1);
    if (changed < 0) return std::nullopt;
    return changed == 1;
}

}  // namespace veltrana::server::ui::display
