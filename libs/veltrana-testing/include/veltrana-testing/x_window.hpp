#pragma once
// A program's window on a private X display (see xvfb.hpp), used the way a
// person would: the program started with an environment of its own, its
// window found by its process id and clicked with the real pointer through
// xdotool. Beside it what such tests share: the points to click, found on
// a headless copy of the program's state, and waiting for the file a click
// writes.

#include "veltrana-testing/process.hpp"
#include "veltrana-testing/scratch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

namespace veltrana::testing {

struct WindowPoint {
    int x = 0, y = 0;
};

// `base` (a program's own environment, "NAME=value" entries) for a window
// program on `display`: SDL on X, a session bus that does not exist under
// `scratch` (the desktop's appearance question then gets no answer rather
// than a bus of the program's own), and no leak check (SDL's X input method
// modules leave allocations the leak checker cannot name; the program's own
// code is leak-checked headless). `extra` entries come last. Entries of
// `base` for any of these names are dropped, since the first of two entries
// of a name wins.
inline std::vector<std::string> window_environment(std::vector<std::string> base, const std::string& display,
                                                   const std::filesystem::path& scratch,
                                                   const std::vector<std::string>& extra = {}) {
    std::vector<std::string> ours{"DISPLAY=" + display, "SDL_VIDEODRIVER=x11",
                                  "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (scratch / "no-bus").string(),
                                  "ASAN_OPTIONS=detect_leaks=0"};
    ours.insert(ours.end(), extra.begin(), extra.end());
    std::vector<std::string> env;
    for (std::string& e : base) {
        bool replaced = false;
        for (const std::string& o : ours) {
            const std::string_view name(o.data(), o.find('=') + 1);
            replaced = replaced || e.starts_with(name);
        }
        if (!replaced) env.push_back(std::move(e));
    }
    env.insert(env.end(), ours.begin(), ours.end());
    return env;
}

// xdotool on one display.
class XdoTool {
public:
    static constexpr const char* program = "/usr/bin/xdotool";
    static bool installed() { return ::access(program, X_OK) == 0; }

    explicit XdoTool(std::string display) : display_(std::move(display)) {}

    std::string run(std::vector<std::string> args) const {
        args.insert(args.begin(), program);
        return run_program(args, {std::vector<std::string>{"DISPLAY=" + display_}, false, true}).text;
    }

    // The id of a window of process `pid` once it is mapped, looked for
    // while `running()` holds and for at most 20 s; empty when none shows.
    // Only mapped windows count, and only one still there after the second
    // it is given to paint its first frame: a toolkit may make and drop a
    // window of its own at start, and a pointer sent to that one goes nowhere.
    template <class Running>
    std::string window_of(pid_t pid, Running&& running) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        const auto visible = [&] {
            std::vector<std::string> ids;
            std::istringstream found(run({"search", "--onlyvisible", "--pid", std::to_string(pid)}));
            for (std::string id; found >> id;) ids.push_back(id);
            return ids;
        };
        while (std::chrono::steady_clock::now() < until && running()) {
            const std::vector<std::string> first = visible();
            if (first.empty()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const std::vector<std::string> later = visible();
            if (std::find(later.begin(), later.end(), first.front()) != later.end()) return first.front();
        }
        return {};
    }

    // Moves the pointer to each point of the window in turn and clicks,
    // leaving the program time to take each click before the next.
    void click(const std::string& window, const std::vector<WindowPoint>& points) const {
        for (const WindowPoint& p : points) {
            run({"mousemove", "--window", window, std::to_string(p.x), std::to_string(p.y)});
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            run({"click", "1"});
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
        }
    }

private:
    std::string display_;
};

// A copy of a file in a scratch folder of its own: a headless copy of a
// program that writes when clicked writes here, so that only the real
// window's clicks reach the original.
class FileCopy {
public:
    explicit FileCopy(const std::filesystem::path& original) : path_(dir_ / original.filename()) {
        write_text(path_, read_text(original));
    }
    const std::filesystem::path& path() const { return path_; }

private:
    ScratchDir dir_;
    std::filesystem::path path_;
};

// Where a program draws the elements to click: the same state built
// headless (a toolkit host: `build_frame`, `interaction().find_entry`,
// `click_element`) at the window's size and with the same fonts gives the
// same layout. The centre of each element in turn; each but the last is
// clicked before the next is looked for, as the real pointer will click it.
// Empty, with a failure, when an element is not drawn.
template <class Host, class Key>
std::vector<WindowPoint> element_centres(Host& host, std::uint32_t width, std::uint32_t height,
                                         const std::vector<Key>& keys) {
    std::vector<WindowPoint> points;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_TRUE(host.build_frame(1.0f, width, height, std::chrono::steady_clock::now()));
        const auto* e = host.interaction().find_entry(keys[i]);
        EXPECT_NE(e, nullptr) << "element " << i << " is not drawn";
        if (!e) return {};
        points.push_back({static_cast<int>(e->rect.x + e->rect.width / 2),
                          static_cast<int>(e->rect.y + e->rect.height / 2)});
        if (i + 1 < keys.size()) {
            EXPECT_TRUE(host.click_element(keys[i]));
        }
    }
    return points;
}

// The file's text once it is no longer `before`, or at `until`.
inline std::string changed_text(const std::filesystem::path& file, const std::string& before,
                                std::chrono::steady_clock::time_point until) {
    std::string now = read_text(file);
    while (std::chrono::steady_clock::now() < until && now == before) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        now = read_text(file);
    }
    return now;
}

}  // namespace veltrana::testing
