#pragma once
// What a window host needs of the application it runs: a view that builds
// each frame, an update for every message input produced, a poll for work
// finished on other threads, and a few notifications.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "tessaline/color.hpp"
#include "tessaline/error.hpp"
#include "tessaline/interact/frame.hpp"
#include "tessaline/interact/input.hpp"
#include "tessaline/interact/key.hpp"
#include "tessaline/scene/scene.hpp"
#include "tessaline/text/fonts.hpp"

namespace tessaline::host {

enum class Theme : std::uint8_t { Light, Dark };

// Wakes the event loop from any thread; on the wake-up the host calls
// Application::poll. Calling it after the loop ended does nothing.
using Waker = std::shared_ptr<const std::function<void()>>;

// What an application asks of its window: show it at width x height,
// sliding in from the start point to the target, or hide it (panels); or
// bring it to the front with the keyboard focus where it stands (Raise, no
// coordinates). Physical screen pixels.
struct WindowRequest {
    enum class Kind : std::uint8_t { Show, Hide, Raise };
    Kind kind = Kind::Hide;
    std::int32_t start_x = 0, start_y = 0, x = 0, y = 0;
    std::uint32_t width = 0, height = 0;
    // With Show: physical pixels per logical pixel of the monitor it shows
    // on, for a window system that tells windows no scale of its own (X);
    // 0 keeps the window's.
    float scale = 0;
};

class Application {
public:
    virtual ~Application() = default;

    // Once, before the first frame: font families and shared resources.
    virtual void prepare(Fonts&) {}
    // Once each, after the window is created.
    virtual void set_waker(Waker) {}
    virtual void start() {}

    // The frame for the window size in physical pixels at `scale`: its root node.
    virtual Result<NodeId> view(ui::FrameScene& scene, float scale, std::uint32_t width, std::uint32_t height) = 0;
    // False when the window should close.
    virtual bool update(const ui::Message& message) = 0;
    // Collects finished background work; true when the view must be rebuilt.
    virtual bool poll() { return false; }
    // The window gained the keyboard focus.
    virtual void focused() {}
    // The window lost the keyboard focus.
    virtual void focus_lost() {}
    virtual void set_system_theme(Theme) {}
    // The desktop's accent colour (opaque), at the start and on each
    // change; none when the desktop names none.
    virtual void set_system_accent(std::optional<Color>) {}
    // The node to scroll into view and draw highlighted.
    virtual std::optional<ui::WidgetKey> highlight() const { return std::nullopt; }
    // Scopes the key of the page's "content" scroll area for element lookup.
    virtual std::uint64_t current_page() const { return 0; }
    // Taken after every input, wake-up and focus change until none is left;
    // the host carries each out in turn.
    virtual std::optional<WindowRequest> take_window_request() { return std::nullopt; }
    // Asked after each poll: true ends the run (work on another thread ended
    // the program).
    virtual bool finished() const { return false; }
};

}  // namespace tessaline::host
