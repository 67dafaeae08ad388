#pragma once
// A small X desktop for the clipboard tests: a virtual display, xclip as the
// other side of the clipboard (started with a known process id), and a
// window that stands for the application the user was typing into.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "veltrana-testing/xvfb.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace veltrana::clipboard_app::testing {

inline constexpr const char* xclip = "/usr/bin/xclip";

// Waits for `done` up to `patience`, looking every 20 ms.
inline bool eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds patience = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// A child process: arguments, standard input from a file (or /dev/null),
// standard output to a file (or /dev/null), extra environment.
class Child {
public:
    static Child start(const std::vector<std::string>& args, const std::string& input = "/dev/null",
                       const std::string& output = "/dev/null", const std::vector<std::string>& env = {}) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int in = ::open(input.c_str(), O_RDONLY);
            const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (in >= 0) ::dup2(in, STDIN_FILENO);
            const int none = ::open("/dev/null", O_WRONLY);
            if (out >= 0) ::dup2(out, STDOUT_FILENO);
            if (none >= 0) ::dup2(none, STDERR_FILENO);
            for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> argv;
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return Child(pid);
    }
    Child(Child&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
    Child(const Child&) = delete;
    ~Child() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }
    // The exit status once it ended within `patience`; none otherwise.
    std::optional<int> wait(std::chrono::milliseconds patience = std::chrono::seconds(10)) {
        std::optional<int> code;
        eventually(
            [&] {
                int status = 0;
                if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
                pid_ = -1;
                code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return true;
            },
            patience);
        return code;
    }
    void terminate() {
        if (pid_ > 0) ::kill(pid_, SIGTERM);
    }

private:
    explicit Child(pid_t pid) : pid_(pid) {}
    pid_t pid_ = -1;
};

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
inline void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// xclip owning the CLIPBOARD with a file's bytes as `target`; it stays in
// the foreground until another client takes the selection.
inline Child xclip_set(const std::string& display, const std::string& file, const std::string& target) {
    return Child::start({xclip, "-display", display, "-selection", "clipboard", "-quiet", "-t", target, "-i", file});
}

// What xclip reads from the CLIPBOARD as `target`.
inline std::string xclip_get(const std::string& display, const std::string& target, const std::string& scratch) {
    const std::string out = scratch + "/xclip-out";
    Child reader =
        Child::start({xclip, "-display", display, "-selection", "clipboard", "-o", "-t", target}, "/dev/null", out);
    if (!reader.wait()) return "(xclip did not end)";
    return read_file(out);
}

// A mapped window of the test, which can pose as the active window of a
// program and report the keys it receives.
class TestWindow {
public:
    explicit TestWindow(const std::string& display) {
        display_ = XOpenDisplay(display.c_str());
        if (!display_) return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 200, 100, 0, 0, 0);
        XSelectInput(display_, window_, KeyPressMask | KeyReleaseMask | FocusChangeMask | ExposureMask);
        XClassHint hint{const_cast<char*>("editor"), const_cast<char*>("TestEditor")};
        XSetClassHint(display_, window_, &hint);
        XMapWindow(display_, window_);
        XSync(display_, False);
    }
    ~TestWindow() {
        if (display_) XCloseDisplay(display_);
    }
    bool ok() const { return display_ != nullptr; }
    unsigned long id() const { return window_; }

    // What a window manager would say: this window is active and belongs
    // to process `pid`.
    void pose_as_active(pid_t pid) {
        const long value = pid;
        XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
        const Window w = window_;
        XChangeProperty(display_, DefaultRootWindow(display_), XInternAtom(display_, "_NET_ACTIVE_WINDOW", False),
                        XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&w), 1);
        XSync(display_, False);
    }
    // Gives the window the keyboard focus, as a click on it would.
    void take_focus() {
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        XSync(display_, False);
    }
    bool has_focus() {
        Window focused = 0;
        int revert = 0;
        XGetInputFocus(display_, &focused, &revert);
        return focused == window_;
    }
    // A viewable top-level window of that title: where it lies on the screen.
    struct Placement {
        int x = 0, y = 0;
        unsigned width = 0, height = 0;
    };
    std::optional<Placement> find_shown(const std::string& title) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        std::optional<Placement> found;
        if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return found;
        for (unsigned i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            XWindowAttributes a;
            if (XFetchName(display_, children[i], &name) && name && title == name &&
                XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable)
                found = Placement{a.x, a.y, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height)};
            if (name) XFree(name);
        }
        if (children) XFree(children);
        return found;
    }
    // The screen's pixels in a rectangle, 0xAARRGGBB, opaque.
    std::vector<std::uint32_t> grab(const Placement& at) {
        std::vector<std::uint32_t> pixels;
        XImage* image = XGetImage(display_, DefaultRootWindow(display_), at.x, at.y, at.width, at.height, AllPlanes, ZPixmap);
        if (!image) return pixels;
        for (unsigned y = 0; y < at.height; ++y)
            for (unsigned x = 0; x < at.width; ++x)
                pixels.push_back(0xFF000000u | (XGetPixel(image, static_cast<int>(x), static_cast<int>(y)) & 0xFFFFFFu));
        XDestroyImage(image);
        return pixels;
    }
    bool viewable() {
        XWindowAttributes attributes;
        return XGetWindowAttributes(display_, window_, &attributes) && attributes.map_state == IsViewable;
    }
    // The key presses received so far, as "ctrl+v" and the like.
    std::vector<std::string> presses() {
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != KeyPress) continue;
            char text[8] = {};
            KeySym sym = 0;
            XKeyEvent key = event.xkey;
            key.state &= ~(ControlMask | ShiftMask);
            XLookupString(&key, text, sizeof text, &sym, nullptr);
            if (IsModifierKey(sym)) continue;
            std::string name = XKeysymToString(sym) ? XKeysymToString(sym) : "?";
            if (event.xkey.state & ShiftMask) name = "shift+" + name;
            if (event.xkey.state & ControlMask) name = "ctrl+" + name;
            presses_.push_back(name);
        }
        return presses_;
    }

private:
    Display* display_ = nullptr;
    Window window_ = 0;
    std::vector<std::string> presses_;
};

}  // namespace veltrana::clipboard_app::testing
