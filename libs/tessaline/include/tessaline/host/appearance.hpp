#pragma once
// The desktop's appearance as the freedesktop settings portal tells it:
// the colour scheme ("color-scheme" of "org.freedesktop.appearance") and the
// accent colour ("accent-color"). Read once, or followed as it changes by a
// watcher on a thread of its own. Every program that follows the desktop's
// light or dark look (the engine's windows, the toolkit's windows, the
// clipboard panel) reads it here.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "tessaline/color.hpp"

namespace tessaline::host::appearance {

// The portal's colour-scheme values.
inline constexpr std::uint32_t no_preference = 0;
inline constexpr std::uint32_t prefer_dark = 1;
inline constexpr std::uint32_t prefer_light = 2;

struct DesktopAppearance {
    // None when no portal answered.
    std::optional<std::uint32_t> color_scheme;
    // Opaque; none when the desktop names no accent or an unusable one.
    std::optional<Color> accent;

    bool dark() const { return color_scheme == prefer_dark; }
    bool operator==(const DesktopAppearance&) const = default;
};

// The accent of the portal's three channels (red, green, blue, each 0 to 1):
// none when one lies outside that range or is not a number, which is how
// the portal says "no accent" too.
std::optional<Color> accent_from_channels(double red, double green, double blue);

// Asks the portal on the session bus (DBUS_SESSION_BUS_ADDRESS, else the
// bus socket in XDG_RUNTIME_DIR), waiting a short while for each answer; no
// bus or no portal gives nothing (no bus is started for the asking).
DesktopAppearance read_desktop_appearance();

// One setting that changed.
struct Change {
    enum class Key : std::uint8_t { ColorScheme, Accent };
    Key key = Key::ColorScheme;
    // With ColorScheme.
    std::uint32_t color_scheme = no_preference;
    // With Accent: none when the desktop took its accent away or sent an
    // unusable one.
    std::optional<Color> accent;
    bool operator==(const Change&) const = default;
};

// Follows the portal's change signal on the session bus. `changed` runs on
// the watcher's thread for each change of the colour scheme or the accent:
// hand it on and return. Other settings are ignored.
class Watcher {
public:
    // None without a session bus.
    static std::unique_ptr<Watcher> start(std::function<void(const Change&)> changed);
    ~Watcher();
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    struct State;

private:
    explicit Watcher(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

// The desktop's appearance after a change.
DesktopAppearance apply(DesktopAppearance appearance, const Change& change);

}  // namespace tessaline::host::appearance
