#pragma once
// The edge glow on an X display: for each monitor (RandR's list, else the
// screen) four strips as 32-bit
// ARGB override-redirect windows that take no input (an empty input shape),
// so that every click goes through to what lies below. They are made for an
// episode and destroyed after it.

#include <memory>
#include <string>

#include "clipboard_app/system/neon/neon.hpp"
#include "veltrana-base/result.hpp"

namespace veltrana::clipboard_app::system::neon {

class X11Glow final : public GlowSurface {
public:
    // Fails without a display or without a 32-bit visual.
    static base::Result<std::unique_ptr<X11Glow>, std::string> open_display(const char* display = nullptr);
    ~X11Glow() override;

    // A full-screen active window, as the window manager marks it.
    bool suppressed() override;
    void open() override;
    void present(Colour colour, float time, float intensity) override;
    void close() override;

    struct State;

private:
    // At (x, y) on the screen.
    void open_strip(const Strip& strip, int x, int y);
    explicit X11Glow(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// A surface that draws nothing, for a program without a display.
class NoGlow final : public GlowSurface {
public:
    void open() override {}
    void present(Colour, float, float) override {}
    void close() override {}
};

}  // namespace veltrana::clipboard_app::system::neon
