#pragma once
// The CLIPBOARD selection of an X display. One object owns a connection and
// a hidden window and runs its event loop on the listener thread: XFixes
// reports every new owner of the selection, and each change by another
// client is read there (targets, then the bytes of the ones wanted, large
// ones through INCR). Writing from any other thread hands the item to that
// loop, which takes the selection and serves it to whoever asks, for as
// long as it stays the owner.

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "clipboard_app/system/clipboard_port.hpp"
#include "clipboard_app/system/x11_screen.hpp"
#include "veltrana-base/result.hpp"
#include "veltrana-clipboard/settings.hpp"

namespace veltrana::clipboard_app::system {

class X11Clipboard final : public ClipboardWriter {
public:
    // `display` none: $DISPLAY.
    static base::Result<std::unique_ptr<X11Clipboard>, std::string> open(const char* display = nullptr);
    ~X11Clipboard() override;

    // The listener loop, until stop(): `on_change` for every change by
    // another client, `on_tick` about once a `tick`.
    void run(const std::function<void(ClipboardContent&)>& on_change, const std::function<void()>& on_tick,
             std::chrono::milliseconds tick = std::chrono::seconds(1));
    // From any thread; run() returns soon after.
    void stop();
    // The same from a signal handler: only an atomic store and a write(2).
    void stop_from_signal();
    // From any thread: the next round of the loop runs `on_tick` at once.
    void request_tick();

    // On the loop's thread (in a callback, or before run): the global
    // shortcut, grabbed on the root window whatever Caps Lock and Num Lock
    // are; false (and a warning) when another client holds it. Each press
    // calls `on_hotkey` in the loop.
    bool grab_hotkey(const clipboard::Hotkey& hotkey, std::function<void()> on_hotkey);

    // On the loop's thread: the window that has the focus now (0 for
    // none), and the work area and scale of the monitor the pointer is on.
    WindowId active_window();
    PanelPlace panel_place();

    // From any thread but the loop's: the loop takes the selection with the
    // item; true when it owns it afterwards. Waits at most two seconds.
    bool write(const ItemContent& item) override;

    struct State;

private:
    explicit X11Clipboard(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Xlib's default error handler ends the process; a window that went away
// between two requests is an everyday event here. Installed once, for every
// connection of the process.
void install_x_error_handler();

// The executable of a process, /proc/<pid>/exe; empty when unknown.
std::string process_program(long pid);

}  // namespace veltrana::clipboard_app::system
