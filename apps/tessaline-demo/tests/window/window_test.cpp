// The demo in a real window on a private X server: the test starts Xvfb,
// runs the program, and drives it with real input events through xdotool
// (a click, a drag, Chinese typed through the text path, the wheel),
// reading what the page shows from its report and from the window's own
// pixels, which it saves as a PNG for a person to look at.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <gio/gio.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "tessaline/image/png.hpp"
#include "tessaline/pixmap.hpp"
#include "veltrana-testing/fake_portal.hpp"
#include "veltrana-testing/process.hpp"
#include "veltrana-testing/scratch.hpp"

namespace {

using namespace std::chrono_literals;

// Bounded waits: the page answers within a fraction of a second, the
// bound only keeps a broken run from hanging.
constexpr auto patience = 20s;

pid_t spawn(std::vector<std::string> args, const std::vector<std::string>& extra_env, int keep_fd = -1) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (const std::string& e : extra_env) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (keep_fd < 0) {
            const int none = ::open("/dev/null", O_WRONLY);
            ::dup2(none, STDOUT_FILENO);
        }
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

void stop(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(10ms);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

std::map<std::string, std::string> read_state(const std::filesystem::path& file) {
    std::map<std::string, std::string> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        const auto space = line.find(' ');
        if (line.rfind("rect ", 0) == 0) {
            const auto second = line.find(' ', 5);
            out["rect " + line.substr(5, second - 5)] = line.substr(second + 1);
        } else if (space != std::string::npos) {
            out[line.substr(0, space)] = line.substr(space + 1);
        }
    }
    return out;
}

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
};
Rect rect_of(const std::map<std::string, std::string>& s, const std::string& name) {
    Rect r;
    auto found = s.find("rect " + name);
    if (found == s.end()) return r;
    std::istringstream(found->second) >> r.x >> r.y >> r.w >> r.h;
    return r;
}

class DemoWindow : public ::testing::Test {
protected:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        xvfb_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                      {}, fds[1]);
        ::close(fds[1]);
        pollfd p{fds[0], POLLIN, 0};
        std::string number;
        if (::poll(&p, 1, 15000) > 0) {
            char buf[32];
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n > 0) number.assign(buf, static_cast<std::size_t>(n));
        }
        ::close(fds[0]);
        while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
        ASSERT_FALSE(number.empty()) << "Xvfb gave no display";
        display_ = ":" + number;
        // The X input method modules SDL opens and closes again leave a few
        // allocations the leak checker can no longer name; the page's own
        // code is checked for leaks by the headless tests.
        // A session bus of the test's own, on a socket in the scratch
        // folder: the program asks it for the desktop's appearance, and the
        // test plays the desktop portal on it.
        bus_address_ = "unix:path=" + (scratch_.path() / "bus").string();
        bus_ = spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + bus_address_}, {});
        for (int i = 0; i < 500 && !std::filesystem::exists(scratch_.path() / "bus"); ++i)
            std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(std::filesystem::exists(scratch_.path() / "bus")) << "no session bus";
        env_ = {"DISPLAY=" + display_, "SDL_VIDEODRIVER=x11", "LC_ALL=C.UTF-8", "ASAN_OPTIONS=detect_leaks=0",
                "DBUS_SESSION_BUS_ADDRESS=" + bus_address_};
        demo_ = spawn({TESSALINE_DEMO_BIN, "--report", scratch_.path().string()}, env_);
        ASSERT_TRUE(wait_for([&](const auto& s) { return s.contains("rect wifi"); }));
        for (int i = 0; i < 100 && window_.empty(); ++i) {
            auto found = xdotool({"search", "--name", "Tessaline"});
            std::istringstream(found) >> window_;
            if (window_.empty()) std::this_thread::sleep_for(50ms);
        }
        ASSERT_FALSE(window_.empty());
    }
    void TearDown() override {
        stop(demo_);
        stop(xvfb_);
        stop(bus_);
    }

    std::string xdotool(std::vector<std::string> args) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.insert(env.end(), env_.begin(), env_.end());
        args.insert(args.begin(), "/usr/bin/xdotool");
        return veltrana::testing::run_program(args, {env, false, true}).text;
    }
    void move(float x, float y) {
        xdotool({"mousemove", "--window", window_, std::to_string(static_cast<int>(x)), std::to_string(static_cast<int>(y))});
    }

    template <class Pred>
    bool wait_for(Pred pred) {
        const auto until = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < until) {
            state_ = read_state(scratch_.path() / "state.txt");
            if (pred(state_)) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    template <class Pred>
    bool wait_for_briefly(Pred pred) {
        for (int i = 0; i < 15; ++i) {
            state_ = read_state(scratch_.path() / "state.txt");
            if (pred(state_)) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // Characters outside the keyboard's map, as a keyboard with them would
    // type them: spare key codes get the characters first, and once the
    // program has seen the new map the keys are pressed through XTest.
    // (Changing the map and pressing at once, as xdotool does, races the
    // program's reading of the new map and can lose the first character.)
    void type_chinese(const std::vector<KeySym>& symbols) {
        Display* d = XOpenDisplay(display_.c_str());
        ASSERT_NE(d, nullptr);
        int min = 0, max = 0;
        XDisplayKeycodes(d, &min, &max);
        std::vector<KeyCode> codes;
        for (std::size_t i = 0; i < symbols.size(); ++i) {
            KeySym sym = symbols[i];
            const int code = max - 1 - static_cast<int>(i);
            XChangeKeyboardMapping(d, code, 1, &sym, 1);
            codes.push_back(static_cast<KeyCode>(code));
        }
        XSync(d, False);
        std::this_thread::sleep_for(300ms);
        for (KeyCode c : codes) {
            XTestFakeKeyEvent(d, c, True, 0);
            XTestFakeKeyEvent(d, c, False, 0);
            XSync(d, False);
        }
        XCloseDisplay(d);
    }

    // The window's pixels as the X server holds them.
    tessaline::Pixmap grab() {
        Display* d = XOpenDisplay(display_.c_str());
        EXPECT_NE(d, nullptr);
        const Window w = std::stoul(window_);
        XWindowAttributes a{};
        XGetWindowAttributes(d, w, &a);
        XImage* image = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes,
                                  ZPixmap);
        auto out = *tessaline::Pixmap::make(static_cast<std::uint32_t>(a.width), static_cast<std::uint32_t>(a.height));
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                out.set_pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                              0xFF000000u | static_cast<std::uint32_t>((p >> 16) & 0xFF) |
                                  static_cast<std::uint32_t>(p & 0xFF00) | static_cast<std::uint32_t>((p & 0xFF) << 16));
            }
        XDestroyImage(image);
        XCloseDisplay(d);
        return out;
    }

    veltrana::testing::ScratchDir scratch_;
    pid_t xvfb_ = -1, demo_ = -1, bus_ = -1;
    std::string display_, window_, bus_address_;
    std::vector<std::string> env_;
    std::map<std::string, std::string> state_;
};

TEST_F(DemoWindow, FollowsTheDesktopSwitchingToDarkAndBackWhileOpen) {
    ASSERT_EQ(state_["theme"], "light");
    veltrana::testing::FakePortal portal(bus_address_, 0);
    ASSERT_TRUE(portal.ready());
    // The program listens from a thread of its own that may still be
    // subscribing: the desktop says it again until it is heard.
    const auto told = [&](std::uint32_t scheme, const char* want) {
        const auto until = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < until) {
            portal.change("org.freedesktop.appearance", "color-scheme", scheme);
            if (wait_for_briefly([&](const auto& s) { return s.at("theme") == want; })) return true;
        }
        return false;
    };
    ASSERT_TRUE(told(1, "dark")) << "theme is " << state_["theme"];
    std::this_thread::sleep_for(200ms);
    const tessaline::Pixmap shot = grab();
    const auto file = std::filesystem::temp_directory_path() / "tessaline-demo" / "window-dark.png";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << tessaline::image::encode_png(shot);
    // The page's dark background at the bottom right corner.
    EXPECT_EQ(shot.pixel(shot.width() - 2, shot.height() - 2) & 0xFFFFFFu, 0x181c17u) << std::hex
                                                                                     << shot.pixel(shot.width() - 2, shot.height() - 2);
    ASSERT_TRUE(told(0, "light"));
    std::this_thread::sleep_for(200ms);
    const tessaline::Pixmap light = grab();
    EXPECT_EQ(light.pixel(light.width() - 2, light.height() - 2) & 0xFFFFFFu, 0xf5f8f6u);
}

TEST_F(DemoWindow, ClickDragTypeAndScrollWithRealInput) {
    const Rect wifi = rect_of(state_, "wifi");
    move(wifi.x + wifi.w / 2, wifi.y + wifi.h / 2);
    xdotool({"click", "1"});
    ASSERT_TRUE(wait_for([](const auto& s) { return s.at("wifi") == "1"; })) << "switch not turned on";

    const Rect volume = rect_of(state_, "volume");
    move(volume.x + volume.w * 0.1f, volume.y + volume.h / 2);
    xdotool({"mousedown", "1"});
    move(volume.x + volume.w * 0.4f, volume.y + volume.h / 2);
    move(volume.x + volume.w * 0.7f, volume.y + volume.h / 2);
    xdotool({"mouseup", "1"});
    ASSERT_TRUE(wait_for([](const auto& s) { return s.at("slider") == "70"; })) << "slider at " << state_["slider"];

    const Rect name = rect_of(state_, "name");
    move(name.x + name.w / 2, name.y + name.h / 2);
    xdotool({"click", "1"});
    type_chinese({0x1004E2D, 0x1006587});  // 中文
    xdotool({"type", "ok"});
    ASSERT_TRUE(wait_for([](const auto& s) { return s.at("field") == "中文ok"; })) << "field is " << state_["field"];

    std::this_thread::sleep_for(100ms);
    const tessaline::Pixmap shot = grab();
    const auto file = std::filesystem::temp_directory_path() / "tessaline-demo" / "window.png";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << tessaline::image::encode_png(shot);
    // The switch's track, now on, in the accent green at its left end.
    const std::uint32_t p = shot.pixel(static_cast<std::uint32_t>(wifi.x + 4), static_cast<std::uint32_t>(wifi.y + wifi.h / 2));
    EXPECT_EQ(p & 0xFFFFFFu, 0x336f33u) << std::hex << p;

    const Rect content = rect_of(state_, "content");
    move(content.x + content.w / 2, content.y + content.h / 2);
    for (int i = 0; i < 3; ++i) xdotool({"click", "5"});
    ASSERT_TRUE(wait_for([](const auto& s) { return s.at("scroll") != "0"; }));
    EXPECT_EQ(std::stof(state_["scroll"]), 120);

    xdotool({"key", "Escape"});
    int status = -1;
    for (int i = 0; i < 1000 && demo_ > 0; ++i) {
        if (::waitpid(demo_, &status, WNOHANG) == demo_) {
            demo_ = -1;
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(demo_, -1) << "Escape did not close the window";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
