// The monitors and the desktop's work area as a private X server reports
// them, with the window manager's _NET_WORKAREA set by the test as a window
// manager might set it, right or wrong.

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <vector>

#include "veltrana-platform/screen/x11_screen.hpp"
#include "veltrana-testing/xvfb.hpp"
// Last: it brings Xlib and its macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace veltrana::platform::screen::x11 {
namespace {

class X11Screen : public ::testing::Test {
protected:
    void SetUp() override {
        xvfb_ = veltrana::testing::Xvfb::start("1280x720x24");
        if (!xvfb_) GTEST_SKIP() << "Xvfb is not installed or gave no display";
        display_ = XOpenDisplay(xvfb_->display().c_str());
        ASSERT_NE(display_, nullptr);
    }
    void TearDown() override {
        if (display_) XCloseDisplay(display_);
    }
    void set_workarea(Atom type, int format, const std::vector<long>& values) {
        const unsigned char* data = reinterpret_cast<const unsigned char*>(values.data());
        std::vector<short> shorts(values.begin(), values.end());
        if (format == 16) data = reinterpret_cast<const unsigned char*>(shorts.data());
        XChangeProperty(display_, DefaultRootWindow(display_), XInternAtom(display_, "_NET_WORKAREA", False), type,
                        format, PropModeReplace, data, static_cast<int>(values.size()));
        XSync(display_, False);
    }

    std::optional<veltrana::testing::Xvfb> xvfb_;
    Display* display_ = nullptr;
};

TEST_F(X11Screen, OneScreenIsOneMonitorAndNoWorkAreaWithoutAWindowManager) {
    EXPECT_EQ(monitors(display_), (std::vector<ScreenRect>{{0, 0, 1280, 720}}));
    EXPECT_EQ(desktop_work_area(display_), std::nullopt);
}

TEST_F(X11Screen, TheWorkAreaIsTheFirstDesktopsAndBadValuesGiveNone) {
    struct Case {
        Atom type;
        int format;
        std::vector<long> values;
        std::optional<ScreenRect> area;
    };
    const Case cases[] = {
        // The first of two desktops' entries.
        {XA_CARDINAL, 32, {0, 27, 1280, 693, 5, 5, 10, 10}, ScreenRect{0, 27, 1280, 720}},
        // Too short, empty, of another type or size: as if none were set.
        {XA_CARDINAL, 32, {0, 27, 1280}, std::nullopt},
        {XA_CARDINAL, 32, {0, 0, 0, 720}, std::nullopt},
        {XA_INTEGER, 32, {0, 27, 1280, 693}, std::nullopt},
        {XA_CARDINAL, 16, {0, 27, 1280, 693}, std::nullopt},
        // Numbers past what a rectangle holds stay within it.
        {XA_CARDINAL, 32, {0, 0, 0x7FFFFFFFL, 0x7FFFFFFFL}, ScreenRect{0, 0, INT32_MAX / 2, INT32_MAX / 2}},
    };
    for (const Case& c : cases) {
        set_workarea(c.type, c.format, c.values);
        EXPECT_EQ(desktop_work_area(display_), c.area) << c.values.size() << " values of format " << c.format;
    }
}

}  // namespace
}  // namespace veltrana::platform::screen::x11
