#pragma once
// The freedesktop appearance setting ("color-scheme" of the settings
// portal): whether the desktop prefers dark windows.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace veltrana::server::ui::display {

// The portal's value: 0 no preference, 1 prefer dark, 2 prefer light; none
// when there is no session bus or no portal answers in a short while.
std::optional<std::uint32_t> read_color_scheme();

// Dark only when the portal says so; light otherwise.
bool read_prefers_dark();

// Whether a changed portal setting makes the desktop dark (true) or light
// (false); none for a setting that is not the colour scheme.
std::optional<bool> dark_from_setting(std::string_view name_space, std::string_view key, std::uint32_t value);

// Follows the portal's colour scheme as it changes: a thread of its own
// listens for the portal's change signal on the session bus, and the
// descriptor turns readable when the scheme has changed.
class AppearanceWatcher {
public:
    // None without a session bus.
    static std::unique_ptr<AppearanceWatcher> start();
    ~AppearanceWatcher();
    AppearanceWatcher(const AppearanceWatcher&) = delete;
    AppearanceWatcher& operator=(const AppearanceWatcher&) = delete;

    int fd() const;
    // The scheme last signalled, once after each change; none when nothing
    // changed since the last call. Empties the descriptor.
    std::optional<bool> take_change();

    struct State;

private:
    explicit AppearanceWatcher(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

}  // namespace veltrana::server::ui::display
