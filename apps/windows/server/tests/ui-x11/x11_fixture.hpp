#pragma once
// A test display for the window tests: Xvfb started by the fixture, a
// connection of the test's own that reads the screen back with XGetImage,
// real pointer input through xdotool, and screenshots kept under
// artefacts/ui-x11/ of the build folder.

#include "veltrana-testing/process.hpp"
#include "veltrana-testing/xvfb.hpp"

#include "tessaline/color.hpp"
#include "tessaline/image/png.hpp"
#include "tessaline/pixmap.hpp"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
// Xlib's macros that clash with names of the libraries' headers included
// after this one.
#undef Bool
#undef None
#undef Status
#undef ClientMessage

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace veltrana::server::ui {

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

    // The viewable override-redirect windows now, bottom to top.
    std::vector<std::pair<::Window, XWindowAttributes>> viewable() {
        std::vector<std::pair<::Window, XWindowAttributes>> out;
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(reader, DefaultRootWindow(reader), &root, &parent, &children, &count) != 0) {
            for (unsigned i = 0; i < count; ++i) {
                XWindowAttributes a;
                if (XGetWindowAttributes(reader, children[i], &a) != 0 && a.override_redirect &&
                    a.map_state == IsViewable) {
                    out.emplace_back(children[i], a);
                }
            }
            if (children != nullptr) XFree(children);
        }
        return out;
    }

    // The topmost viewable window that holds the screen point, once there is one
    // (waited for within `wait`).
    std::optional<::Window> shown_window_at(int x, int y, std::chrono::milliseconds wait = std::chrono::seconds(5)) {
        const auto until = std::chrono::steady_clock::now() + wait;
        do {
            // The topmost one: the list runs bottom to top.
            std::optional<::Window> found;
            for (const auto& [window, a] : viewable()) {
                if (a.x <= x && x < a.x + a.width && a.y <= y && y < a.y + a.height) found = window;
            }
            if (found) return found;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        } while (std::chrono::steady_clock::now() < until);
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

}  // namespace veltrana::server::ui
