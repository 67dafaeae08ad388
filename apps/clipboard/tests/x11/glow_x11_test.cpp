#include <gtest/gtest.h>

#include <optional>

#include "clipboard_app/system/neon/x11_glow.hpp"
#include "veltrana-testing/xvfb.hpp"

#include <X11/Xlib.h>

namespace veltrana::clipboard_app::system::neon {
namespace {

struct GlowWindows {
    int count = 0;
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
        found.all_unmanaged = found.all_unmanaged && a.override_redirect;
        found.all_argb = found.all_argb && a.depth == 32;
    }
    if (children) XFree(children);
    return found;
}

TEST(GlowX11, FourClickThroughStripsForAnEpisode) {
    auto xvfb = veltrana::testing::Xvfb::start("1920x1080x24");
    if (!xvfb) GTEST_SKIP() << "Xvfb is not available";
    auto glow = X11Glow::open_display(xvfb->display().c_str());
    if (!glow) GTEST_SKIP() << glow.error();
    Display* d = XOpenDisplay(xvfb->display().c_str());
    ASSERT_NE(d, nullptr);

    (*glow)->open();
    (*glow)->present(base_colour, 0.5f, 1);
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

    (*glow)->close();
    EXPECT_EQ(glow_windows(d).count, 0);
    XCloseDisplay(d);
}

}  // namespace
}  // namespace veltrana::clipboard_app::system::neon
