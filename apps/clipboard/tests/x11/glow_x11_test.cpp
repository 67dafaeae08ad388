#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "clipboard_app/system/neon/x11_glow.hpp"
#include "veltrana-testing/xvfb.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace veltrana::clipboard_app::system::neon {
namespace {

struct GlowWindows {
    int count = 0;
    // Where each shown strip lies: x, y, width, height.
    std::vector<std::array<int, 4>> places;
    bool all_unmanaged = true;  // override-redirect: no window manager frames them
    bool all_argb = true;
};

GlowWindows glow_windows(Display* d) {
    GlowWindows found;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return found;
    for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
        ++found.count;
        found.places.push_back({a.x, a.y, a.width, a.height});
        found.all_unmanaged = found.all_unmanaged && a.override_redirect;
        found.all_argb = found.all_argb && a.depth == 32;
    }
    if (children) XFree(children);
    return found;
}

// A 1920 x 1080 display, the glow on it and a connection of the test's own.
class GlowX11 : public ::testing::Test {
protected:
    void SetUp() override {
        xvfb_ = veltrana::testing::Xvfb::start("1920x1080x24");
        if (!xvfb_) GTEST_SKIP() << "Xvfb is not available";
        auto opened = X11Glow::open_display(xvfb_->display().c_str());
        if (!opened) GTEST_SKIP() << opened.error();
        glow_ = std::move(*opened);
        d = XOpenDisplay(xvfb_->display().c_str());
        ASSERT_NE(d, nullptr);
    }
    void TearDown() override {
        if (d) XCloseDisplay(d);
    }

    std::optional<veltrana::testing::Xvfb> xvfb_;
    std::unique_ptr<X11Glow> glow_;
    Display* d = nullptr;
};

TEST_F(GlowX11, FourClickThroughStripsForAnEpisode) {

    glow_->open();
    glow_->present(base_colour, 0.5f, 1);
    const GlowWindows shown = glow_windows(d);
    EXPECT_EQ(shown.count, 4);
    EXPECT_TRUE(shown.all_unmanaged);
    EXPECT_TRUE(shown.all_argb);
    // A click on the glow reaches the window below: the pointer over the top
    // strip finds no child of the root there.
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, 500, 5);
    XSync(d, False);
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
    EXPECT_EQ(child, 0u);

    glow_->close();
    EXPECT_EQ(glow_windows(d).count, 0);
}

TEST_F(GlowX11, StripsForEveryRandrMonitor) {
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(d, &event, &error) || !XRRQueryVersion(d, &major, &minor) || major * 100 + minor < 105) {
        GTEST_SKIP() << "the X server has no RandR monitors";
    }
    // A second monitor of 960 x 1080 on the right half, as a user's
    // "xrandr --setmonitor" makes it.
    XRRMonitorInfo right{};
    right.name = XInternAtom(d, "VELTRANA-RIGHT", False);
    right.x = 960;
    right.width = 960;
    right.height = 1080;
    right.mwidth = 254;
    right.mheight = 286;
    right.noutput = 0;
    XRRSetMonitor(d, DefaultRootWindow(d), &right);
    XSync(d, False);
    int count = 0;
    XRRMonitorInfo* listed = XRRGetMonitors(d, DefaultRootWindow(d), True, &count);
    if (listed) XRRFreeMonitors(listed);
    ASSERT_GE(count, 2);

    glow_->open();
    const GlowWindows shown = glow_windows(d);
    EXPECT_EQ(shown.count, 4 * count);
    // The right monitor's top strip: its full width, 960 / 40 = 24 thick;
    // its right strip at the screen's right edge.
    const auto has = [&](std::array<int, 4> place) {
        return std::find(shown.places.begin(), shown.places.end(), place) != shown.places.end();
    };
    EXPECT_TRUE(has({960, 0, 960, 24}));
    EXPECT_TRUE(has({1920 - 24, 0, 24, 1080}));
    EXPECT_TRUE(has({960, 0, 24, 1080}));
    glow_->close();
}

TEST_F(GlowX11, AFullScreenActiveWindowKeepsTheGlowOff) {
    // No window manager, no active window: the glow shows.
    EXPECT_FALSE(glow_->suppressed());

    // The properties a window manager keeps, set by the test as one would.
    const Window player = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 100, 100, 0, 0, 0);
    const Atom active = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    const Atom wm_state = XInternAtom(d, "_NET_WM_STATE", False);
    const auto set_state = [&](std::vector<const char*> names) {
        std::vector<Atom> atoms;
        for (const char* name : names) atoms.push_back(XInternAtom(d, name, False));
        XChangeProperty(d, player, wm_state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
        XSync(d, False);
    };
    Window active_window = player;
    XChangeProperty(d, DefaultRootWindow(d), active, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&active_window), 1);
    set_state({"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
    EXPECT_FALSE(glow_->suppressed());
    set_state({"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_FULLSCREEN"});
    EXPECT_TRUE(glow_->suppressed());

    // The active window gone: the glow shows again.
    XDestroyWindow(d, player);
    XSync(d, False);
    EXPECT_FALSE(glow_->suppressed());
}

}  // namespace
}  // namespace veltrana::clipboard_app::system::neon
