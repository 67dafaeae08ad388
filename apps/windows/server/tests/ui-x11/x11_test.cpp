// The windows on a real X server (Xvfb, started here): what is presented
// is what the screen shows, read back with XGetImage, and real pointer
// input from xdotool comes back as the window's events. The screenshots are
// kept under artefacts/ui-x11/ of the build folder.

#include "ui/display/display.hpp"
#include "ui/windows.hpp"

#include "veltrana-testing/process.hpp"
#include "veltrana-testing/scratch.hpp"
#include "veltrana-testing/xvfb.hpp"

#include "tessaline/image/png.hpp"
#include "tessaline/text/font_library.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace veltrana::server::ui {
namespace {

namespace protocol = platform::pipe::protocol;
using display::WindowKind;

class X11Test : public ::testing::Test {
protected:
    void SetUp() override {
        server = testing::Xvfb::start();
        if (!server) GTEST_SKIP() << "no X server could start (Xvfb missing or silent)";
        ::setenv("DISPLAY", server->display().c_str(), 1);
        reader = XOpenDisplay(server->display().c_str());
        ASSERT_NE(reader, nullptr);
    }
    void TearDown() override {
        if (reader != nullptr) XCloseDisplay(reader);
        ::unsetenv("DISPLAY");
    }

    // The engine's viewable override-redirect window, once there is one.
    std::optional<::Window> shown_window() {
        for (int round = 0; round < 200; ++round) {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            std::optional<::Window> found;
            if (XQueryTree(reader, DefaultRootWindow(reader), &root, &parent, &children, &count) != 0) {
                for (unsigned i = 0; i < count; ++i) {
                    XWindowAttributes a;
                    if (XGetWindowAttributes(reader, children[i], &a) != 0 && a.override_redirect &&
                        a.map_state == IsViewable) {
                        found = children[i];
                    }
                }
                if (children != nullptr) XFree(children);
            }
            if (found) return found;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return std::nullopt;
    }

    // What the window shows, read back from the server: the picture as it
    // holds it (premultiplied, alpha included), since the ARGB window's
    // pixels cannot be read through the root of another depth.
    tessaline::Pixmap screenshot(::Window window) {
        XWindowAttributes a{};
        XGetWindowAttributes(reader, window, &a);
        XImage* image = XGetImage(reader, window, 0, 0, static_cast<unsigned>(a.width),
                                  static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
        auto picture = tessaline::Pixmap::create(static_cast<std::uint32_t>(std::max(a.width, 1)),
                                                 static_cast<std::uint32_t>(std::max(a.height, 1)));
        EXPECT_TRUE(image != nullptr && picture);
        if (image == nullptr || !picture) return tessaline::Pixmap::create(1, 1).value();
        for (int j = 0; j < a.height; ++j) {
            for (int i = 0; i < a.width; ++i) {
                const unsigned long p = XGetPixel(image, i, j);
                picture->set_pixel(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j),
                                   tessaline::Color::rgba(static_cast<std::uint8_t>(p >> 16),
                                                          static_cast<std::uint8_t>(p >> 8),
                                                          static_cast<std::uint8_t>(p),
                                                          static_cast<std::uint8_t>(p >> 24))
                                       .value);
            }
        }
        XDestroyImage(image);
        return *picture;
    }

    // Whether no window of the engine is viewable any more.
    bool none_shown() {
        for (int round = 0; round < 200; ++round) {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            bool any = false;
            if (XQueryTree(reader, DefaultRootWindow(reader), &root, &parent, &children, &count) != 0) {
                for (unsigned i = 0; i < count; ++i) {
                    XWindowAttributes a;
                    if (XGetWindowAttributes(reader, children[i], &a) != 0 && a.map_state == IsViewable) any = true;
                }
                if (children != nullptr) XFree(children);
            }
            if (!any) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }

    void save(const tessaline::Pixmap& picture, const std::string& name) {
        const std::filesystem::path folder = std::filesystem::path(VELTRANA_ARTEFACT_DIR) / "ui-x11";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / name, std::ios::binary) << tessaline::image::encode_png(picture);
    }

    // Runs xdotool with the test display; true when it succeeded.
    bool xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "/usr/bin/xdotool");
        std::vector<std::string> env = {"DISPLAY=" + server->display(), "PATH=/usr/bin:/bin"};
        return testing::run_program(args, {.environment = env, .no_input = true}).status == 0;
    }

    std::optional<testing::Xvfb> server;
    ::Display* reader = nullptr;
};

TEST_F(X11Test, APresentedPictureIsWhatTheScreenShows) {
    auto opened = display::open_x11_display();
    ASSERT_TRUE(opened) << opened.error();
    auto& d = **opened;
    EXPECT_EQ(d.dpi(), 96u);
    EXPECT_EQ(d.work_area({10, 10}), (ScreenRect{0, 0, 1024, 768}));
    auto window = d.create_window(WindowKind::Candidates, "岚栖候选");
    ASSERT_TRUE(window);
    auto picture = tessaline::Pixmap::create(40, 20);
    ASSERT_TRUE(picture);
    for (std::uint32_t y = 0; y < 20; ++y) {
        for (std::uint32_t x = 0; x < 40; ++x) {
            picture->set_pixel(x, y, (x < 20 ? tessaline::Color::rgba(255, 0, 0) : tessaline::Color::rgba(0, 0, 255)).value);
        }
    }
    ASSERT_TRUE(d.present(*window, {50, 60}, *picture));
    const auto shown = shown_window();
    ASSERT_TRUE(shown);
    XWindowAttributes a{};
    XGetWindowAttributes(reader, *shown, &a);
    EXPECT_EQ(a.x, 50);
    EXPECT_EQ(a.y, 60);
    EXPECT_EQ(a.width, 40);
    EXPECT_EQ(a.depth, 32);
    const tessaline::Pixmap shot = screenshot(*shown);
    save(shot, "present.png");
    EXPECT_EQ(shot.pixel(5, 5), tessaline::Color::rgba(255, 0, 0).value);
    EXPECT_EQ(shot.pixel(30, 5), tessaline::Color::rgba(0, 0, 255).value);
    d.hide(*window);
    EXPECT_TRUE(none_shown());
}

TEST_F(X11Test, TheCandidateWindowShowsAtTheCaretAndTakesClicksAndTheWheel) {
    if (!tessaline::FontLibrary::load("zh-CN")) GTEST_SKIP() << "no UI font";
    std::vector<CandidateWindowEvent> events;
    EventSinks sinks;
    sinks.candidate_window = [&](CandidateWindowEvent e) { events.push_back(std::move(e)); };
    auto made = ServerWindows::create(std::move(*display::open_x11_display()), std::move(sinks));
    ASSERT_TRUE(made);
    ServerWindows& windows = **made;

    CandidatesView view;
    for (const char* text : {"你好", "拟好", "泥壕", "倪浩"}) {
        protocol::Candidate c;
        c.text = text;
        view.frame.candidates.items.push_back(c);
    }
    view.frame.preedit.push_back({"ni'hao", protocol::SegmentKind::Typed});
    view.frame.cursor = 6;
    view.frame.page_count = 3;
    view.anchor = ScreenRect{200, 150, 202, 170};
    windows.handle(command::ShowCandidates{std::make_unique<CandidatesView>(view)});
    auto& window = windows.candidate_window();
    ASSERT_TRUE(window.shown());
    const auto& click = window.click_state();
    EXPECT_EQ(click.origin_x, 200);
    EXPECT_EQ(click.origin_y, 172);
    ASSERT_EQ(click.regions.size(), 4u);
    const auto shown = shown_window();
    ASSERT_TRUE(shown);
    const tessaline::Pixmap shot = screenshot(*shown);
    save(shot, "candidates-plain.png");
    // The panel's light fill a few pixels inside its corner (the shadow's
    // margin is 16 at 96 DPI).
    EXPECT_EQ(shot.pixel(20, 20), tessaline::Color::rgba(0xF8, 0xF8, 0xF8).value);

    const auto& second = click.regions[1];
    const int x = static_cast<int>(click.origin_x + second.x + second.width / 2);
    const int y = static_cast<int>(click.origin_y + second.y + second.height / 2);
    ASSERT_TRUE(xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}));
    ASSERT_TRUE(xdotool({"click", "5"}));
    for (int i = 0; i < 200 && events.size() < 2; ++i) {
        windows.handle_events();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], CandidateWindowEvent(window::Click{hit::Candidate{1}}));
    EXPECT_EQ(events[1], CandidateWindowEvent(window::PageStep{1}));

    windows.handle(command::HideCandidates{});
    EXPECT_TRUE(none_shown());
}

}  // namespace
}  // namespace veltrana::server::ui
