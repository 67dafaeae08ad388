#pragma once
// Giving the focus back and typing the paste keys on an X display, each job
// on a connection of its own: the window that was active before the panel
// opened gets the input focus (and the window manager is asked to activate
// it), then XTest types Ctrl+V, or Ctrl+Shift+V into a terminal.

#include <memory>
#include <string>

#include "clipboard_app/system/clipboard_port.hpp"
#include "veltrana-base/result.hpp"

namespace veltrana::clipboard_app::system {

class X11Input final : public WindowFocus, public KeyInjector {
public:
    static base::Result<std::unique_ptr<X11Input>, std::string> open(const char* display = nullptr);
    ~X11Input() override;

    bool focus(WindowId window) override;
    bool is_terminal(WindowId window) override;
    int send_paste(bool with_shift) override;

    // The window that has the focus now: the window manager's active
    // window, else the input focus; 0 for none.
    WindowId active_window();
    // Whether the key that types this Latin-1 character is down now.
    bool character_key_down(std::uint32_t character);

private:
    struct Connection;
    explicit X11Input(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> connection_;
};

// Whether a WM_CLASS names a terminal emulator ("xterm", "URxvt",
// "gnome-terminal-server", "konsole", …).
bool is_terminal_class(std::string_view res_class);

}  // namespace veltrana::clipboard_app::system
