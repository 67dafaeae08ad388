#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "clipboard_app/picture.hpp"
#include "clipboard_app/view/palette.hpp"
#include "veltrana-clipboard/store.hpp"
#include "tessaline/image/png.hpp"
#include "tessaline/pixmap.hpp"
#include "veltrana-testing/fake_portal.hpp"
#include "veltrana-testing/scratch.hpp"
#include "veltrana-testing/session_bus.hpp"
#include "veltrana-testing/tray_watcher.hpp"
// Last: it brings Xlib and its macros.
#include "desktop.hpp"
#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

namespace veltrana::clipboard_app {
namespace {

namespace fs = std::filesystem;
namespace t = clipboard_app::testing;
using clipboard::store::KindFilter;
using clipboard::store::Store;

// veltrana-clipboard itself, as the engine, the settings and the user start
// it, on a private home and a virtual display.
class Program : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access(t::xclip, X_OK) != 0) GTEST_SKIP() << "xclip is not installed";
        xvfb_ = veltrana::testing::Xvfb::start();
        if (!xvfb_) GTEST_SKIP() << "Xvfb is not available";
        fs::create_directories(roaming());
        fs::create_directories(home_.path() / "run");
        fs::permissions(home_.path() / "run", fs::perms::owner_all);
    }
    fs::path roaming() const { return home_.path() / "roaming" / "Veltrana"; }
    fs::path database() const { return home_.path() / "local" / "Veltrana" / "clipboard" / "history.db"; }
    fs::path log_dir() const { return home_.path() / "local" / "Veltrana" / "logs"; }
    void config(const std::string& text) { t::write_file((roaming() / "config.toml").string(), text); }

    t::Child start(std::vector<std::string> args) {
        args.insert(args.begin(), VELTRANA_CLIPBOARD_PROGRAM);
        return t::Child::start(args, "/dev/null", (home_.path() / "out").string(),
                               {"APPDATA=" + (home_.path() / "roaming").string(),
                                "LOCALAPPDATA=" + (home_.path() / "local").string(),
                                "XDG_RUNTIME_DIR=" + (home_.path() / "run").string(), "DISPLAY=" + xvfb_->display(),
                                // The panel's window: the X libraries SDL loads keep a
                                // few bytes to the end, which the leak check would count.
                                "SDL_VIDEODRIVER=x11", "ASAN_OPTIONS=detect_leaks=0"});
    }
    // The log of today, empty before there is one.
    std::string log() {
        std::error_code ec;
        if (!fs::is_directory(log_dir(), ec)) return {};
        std::string text;
        for (const auto& entry : fs::directory_iterator(log_dir(), ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("veltrana-clipboard.", 0) == 0 && name.ends_with(".log"))
                text += t::read_file(entry.path().string());
        }
        return text;
    }
    // Copies made before the program watches the clipboard are not its own
    // to see; the tests copy once it says it runs.
    bool watching(std::size_t runs = 1) {
        return t::eventually([&] {
            const std::string text = log();
            std::size_t count = 0;
            for (std::size_t at = text.find("clipboard history running"); at != std::string::npos;
                 at = text.find("clipboard history running", at + 1))
                ++count;
            return count >= runs;
        });
    }
    std::vector<std::string> texts() {
        auto store = Store::open(database(), 1000);
        if (!store) return {};
        auto items = store->search("", KindFilter::All, 200);
        std::vector<std::string> out;
        if (items)
            for (const auto& item : *items) out.push_back(item.text);
        return out;
    }
    void copy(const std::string& text) {
        t::write_file((home_.path() / "copied").string(), text);
        copies_.push_back(t::xclip_set(xvfb_->display(), (home_.path() / "copied").string(), "UTF8_STRING"));
    }

    // xdotool typing keys or moving and clicking the pointer, as a user would.
    void xdotool(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"/usr/bin/xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        t::Child tool = t::Child::start(argv, "/dev/null", "/dev/null", {"DISPLAY=" + xvfb_->display()});
        EXPECT_EQ(tool.wait(), 0) << args.front();
    }

    veltrana::testing::ScratchDir home_;
    std::optional<veltrana::testing::Xvfb> xvfb_;
    std::vector<t::Child> copies_;
};

TEST_F(Program, RecordsCopiesKeepsOneInstanceAndLogsToADailyFile) {
    t::Child running = start({});
    ASSERT_TRUE(watching());
    copy("first copy");
    ASSERT_TRUE(t::eventually([&] { return texts() == std::vector<std::string>{"first copy"}; }));

    // A second start leaves at once with status 0; the first goes on.
    t::Child second = start({});
    EXPECT_EQ(second.wait(), 0);
    copy("second copy");
    ASSERT_TRUE(t::eventually([&] { return texts().size() == 2; }));
    EXPECT_EQ(texts().front(), "second copy");

    running.terminate();
    EXPECT_EQ(running.wait(), 0);
    EXPECT_NE(log().find("clipboard history stopped recorded=2"), std::string::npos) << log();
}

// The panel window, driven by xdotool as a user would, over a window that
// has the focus and stands for the program the user types into.
class PanelWindow : public Program {
protected:
    void SetUp() override {
        Program::SetUp();
        if (IsSkipped()) return;
        if (::access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
        editor_.emplace(xvfb_->display());
        ASSERT_TRUE(editor_->ok());
        ASSERT_TRUE(t::eventually([&] { return editor_->viewable(); }));
        editor_->pose_as_active(::getpid());
        editor_->take_focus();
        running_.emplace(start({}));
        ASSERT_TRUE(watching());
    }
    // SIGTERM ends the program with status 0.
    void stops_cleanly() {
        running_->terminate();
        EXPECT_EQ(running_->wait(), 0) << log();
    }
    // Copies the text and waits until the history has one item more.
    bool recorded(const std::string& text) {
        const std::size_t before = texts().size();
        copy(text);
        return t::eventually([&] { return texts().size() == before + 1; });
    }

    std::optional<t::TestWindow> editor_;
    std::optional<t::Child> running_;
};

// Written as a PNG when VELTRANA_CLIPBOARD_PNG_DIR names a folder.
void keep_screenshot(t::TestWindow& screen, const t::TestWindow::Placement& at, const std::string& name) {
    const char* dir = std::getenv("VELTRANA_CLIPBOARD_PNG_DIR");
    if (!dir) return;
    auto pixmap = tessaline::Pixmap::create(at.width, at.height);
    if (!pixmap) return;
    const std::vector<std::uint32_t> pixels = screen.grab(at);
    if (pixels.size() != pixmap->words().size()) return;
    std::copy(pixels.begin(), pixels.end(), pixmap->words().begin());
    t::write_file(std::string(dir) + "/" + name + ".png", tessaline::image::encode_png(*pixmap));
}

TEST_F(PanelWindow, TheShortcutSlidesThePanelInAndAClickPastesTheItemIntoTheWindowThatHadFocus) {
    t::TestWindow& editor = *editor_;
    ASSERT_TRUE(recorded("older copy"));
    ASSERT_TRUE(recorded("text from the panel"));

    // The default shortcut; the panel ends its slide at the bottom edge of
    // the 1024 x 768 screen, across its width.
    std::string seen = "not shown";
    const auto settled = [&] {
        auto at = editor.find_shown("Veltrana Clipboard");
        if (at)
            seen = std::to_string(at->x) + "," + std::to_string(at->y) + " " + std::to_string(at->width) + "x" +
                   std::to_string(at->height);
        return at && at->y + static_cast<int>(at->height) == 768 && at->width == 1024;
    };
    xdotool({"key", "ctrl+alt+v"});
    ASSERT_TRUE(t::eventually(settled)) << seen << "\n" << log();
    // The first frame may still be on its way after the slide.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto panel = *editor.find_shown("Veltrana Clipboard");
    keep_screenshot(editor, panel, "window-history");

    // Escape hides it; the shortcut shows it again.
    xdotool({"key", "Escape"});
    ASSERT_TRUE(t::eventually([&] { return !editor.find_shown("Veltrana Clipboard"); })) << log();
    // The focus went back to the window that had it.
    EXPECT_TRUE(t::eventually([&] { return editor.has_focus(); }));
    xdotool({"key", "ctrl+alt+v"});
    ASSERT_TRUE(t::eventually(settled)) << seen << "\n" << log();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // A click on the newest card, the first from the left.
    xdotool({"mousemove", std::to_string(panel.x + 90), std::to_string(panel.y + 120), "click", "1"});
    ASSERT_TRUE(t::eventually([&] { return !editor.find_shown("Veltrana Clipboard"); })) << log();
    ASSERT_TRUE(t::eventually([&] { return !editor.presses().empty(); })) << log();
    EXPECT_EQ(editor.presses(), (std::vector<std::string>{"ctrl+v"}));
    EXPECT_EQ(t::xclip_get(xvfb_->display(), "UTF8_STRING", home_.path().string()), "text from the panel");

    // Another window taking the focus hides a shown panel.
    xdotool({"key", "ctrl+alt+v"});
    ASSERT_TRUE(t::eventually(settled)) << seen << "\n" << log();
    editor.take_focus();
    EXPECT_TRUE(t::eventually([&] { return !editor.find_shown("Veltrana Clipboard"); })) << log();

    stops_cleanly();
}

TEST_F(PanelWindow, ShowsTextCodeAndPicturesSearchesAndHasNoDevicesButtonWithSyncOff) {
    t::TestWindow& editor = *editor_;
    ASSERT_TRUE(recorded("会议改到周四下午三点 plain text"));
    ASSERT_TRUE(recorded("for (int i = 0; i < n; ++i) {\n    total += values[i]; // sum\n}\n"));
    // A picture of colour bands.
    std::string rgba;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x) rgba += {static_cast<char>(x), static_cast<char>(y * 2), static_cast<char>(200), '\xFF'};
    auto png = picture::encode(200, 120, rgba);
    ASSERT_TRUE(png);
    t::write_file((home_.path() / "bands.png").string(), png->png);
    copies_.push_back(t::xclip_set(xvfb_->display(), (home_.path() / "bands.png").string(), "image/png"));
    ASSERT_TRUE(t::eventually([&] { return texts().size() == 3; }));

    const auto settled = [&] {
        auto at = editor.find_shown("Veltrana Clipboard");
        return at && at->y + static_cast<int>(at->height) == 768;
    };
    const auto hidden = [&] { return !editor.find_shown("Veltrana Clipboard"); };
    xdotool({"key", "ctrl+alt+v"});
    ASSERT_TRUE(t::eventually(settled)) << log();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto panel = *editor.find_shown("Veltrana Clipboard");
    keep_screenshot(editor, panel, "window-kinds");

    // Typed into the focused search field, the query narrows the list;
    // Enter pastes the one card left.
    xdotool({"type", "plain"});
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    keep_screenshot(editor, panel, "window-search");
    xdotool({"key", "Return"});
    ASSERT_TRUE(t::eventually(hidden)) << log();
    ASSERT_TRUE(t::eventually([&] { return !editor.presses().empty(); })) << log();
    EXPECT_EQ(t::xclip_get(xvfb_->display(), "UTF8_STRING", home_.path().string()), "会议改到周四下午三点 plain text");

    // Sync is off here: no devices button right of the kind filter, a
    // click there leaves the list as it is, and Escape hides the panel.
    // (The button with sync on is the view tests' concern: a service here
    // would reach the network.)
    ASSERT_TRUE(t::eventually([&] { return editor.has_focus(); }));
    xdotool({"key", "ctrl+alt+v"});
    ASSERT_TRUE(t::eventually(settled)) << log();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(editor.find_shown("Veltrana Clipboard").has_value()) << "before the click";
    xdotool({"mousemove", std::to_string(panel.x + 587), std::to_string(panel.y + 28), "click", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_TRUE(editor.find_shown("Veltrana Clipboard").has_value()) << "after the click\n" << log();
    keep_screenshot(editor, panel, "window-no-devices");
    xdotool({"key", "Escape"});
    EXPECT_TRUE(t::eventually(hidden)) << log();

    stops_cleanly();
}

TEST_F(PanelWindow, TheMenuOfACardCopiesItWithoutPasting) {
    t::TestWindow& editor = *editor_;
    ASSERT_TRUE(recorded("the older one"));
    ASSERT_TRUE(recorded("the newest one"));
    xdotool({"key", "ctrl+alt+v"});
    ASSERT_TRUE(t::eventually([&] { return editor.find_shown("Veltrana Clipboard").has_value(); })) << log();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const auto panel = *editor.find_shown("Veltrana Clipboard");
    // A right click on the second card opens its menu at the pointer; its
    // second row copies.
    xdotool({"mousemove", std::to_string(panel.x + 330), std::to_string(panel.y + 200), "click", "3"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    keep_screenshot(editor, panel, "window-menu");
    xdotool({"mousemove", std::to_string(panel.x + 360), std::to_string(panel.y + 250), "click", "1"});
    ASSERT_TRUE(t::eventually([&] { return !editor.find_shown("Veltrana Clipboard"); })) << log();
    EXPECT_TRUE(t::eventually([&] {
        return t::xclip_get(xvfb_->display(), "UTF8_STRING", home_.path().string()) == "the older one";
    }));
    // The focus goes back, and nothing is typed into the window.
    EXPECT_TRUE(t::eventually([&] { return editor.has_focus(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(editor.presses().empty());

    stops_cleanly();
}

TEST_F(PanelWindow, TheShortcutOpensThePanelOnTheMonitorUnderThePointer) {
    ::Display* d = XOpenDisplay(xvfb_->display().c_str());
    ASSERT_NE(d, nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(d, &event, &error) || !XRRQueryVersion(d, &major, &minor) || major * 100 + minor < 105) {
        XCloseDisplay(d);
        GTEST_SKIP() << "the X server has no RandR monitors";
    }
    // The screen as two monitors of 512 x 768 side by side (the left one
    // takes the screen's output, which then lists no monitor of its own),
    // and a window manager's work area that leaves a 28 px dock at the bottom.
    XRRScreenResources* resources = XRRGetScreenResources(d, DefaultRootWindow(d));
    ASSERT_TRUE(resources && resources->noutput >= 1);
    RROutput output = resources->outputs[0];
    XRRFreeScreenResources(resources);
    XRRMonitorInfo left{};
    left.name = XInternAtom(d, "VELTRANA-LEFT", False);
    left.primary = True;
    left.width = 512;
    left.height = 768;
    left.mwidth = 135;
    left.mheight = 203;
    left.noutput = 1;
    left.outputs = &output;
    XRRMonitorInfo right = left;
    right.name = XInternAtom(d, "VELTRANA-RIGHT", False);
    right.primary = False;
    right.x = 512;
    right.noutput = 0;
    right.outputs = nullptr;
    XRRSetMonitor(d, DefaultRootWindow(d), &left);
    XRRSetMonitor(d, DefaultRootWindow(d), &right);
    const long work_area[4] = {0, 0, 1024, 740};
    XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(work_area), 4);
    XSync(d, False);
    std::string monitors;
    int count = 0;
    XRRMonitorInfo* listed = XRRGetMonitors(d, DefaultRootWindow(d), True, &count);
    for (int i = 0; listed && i < count; ++i)
        monitors += std::to_string(listed[i].x) + "+" + std::to_string(listed[i].width) + " ";
    if (listed) XRRFreeMonitors(listed);
    XCloseDisplay(d);
    ASSERT_EQ(monitors, "0+512 512+512 ");

    t::TestWindow& editor = *editor_;
    ASSERT_TRUE(recorded("on the right monitor"));
    std::string seen = "not shown";
    const auto settled_at = [&](int x) {
        return [&, x] {
            auto at = editor.find_shown("Veltrana Clipboard");
            if (at)
                seen = std::to_string(at->x) + "," + std::to_string(at->y) + " " + std::to_string(at->width) + "x" +
                       std::to_string(at->height);
            return at && at->x == x && at->width == 512 && at->y + static_cast<int>(at->height) == 740;
        };
    };
    xdotool({"mousemove", "800", "300"});
    xdotool({"key", "ctrl+alt+v"});
    ASSERT_TRUE(t::eventually(settled_at(512))) << seen << "\n" << log();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    keep_screenshot(editor, *editor.find_shown("Veltrana Clipboard"), "window-right-monitor");
    xdotool({"key", "Escape"});
    ASSERT_TRUE(t::eventually([&] { return !editor.find_shown("Veltrana Clipboard"); })) << log();
    // Until the focus is back a shortcut goes nowhere: the hidden panel
    // held it, and without a window manager nobody else takes it.
    ASSERT_TRUE(t::eventually([&] { return editor.has_focus(); })) << log();

    xdotool({"mousemove", "100", "300"});
    xdotool({"key", "ctrl+alt+v"});
    ASSERT_TRUE(t::eventually(settled_at(0))) << seen << "\n" << log();
    stops_cleanly();
}

// The program on a desktop with a session bus of the test's own: a
// settings portal that names the colour scheme and the accent, and a
// panel's tray watcher that reads and clicks the tray icon.
class OnDesktopBus : public Program {
protected:
    void SetUp() override {
        Program::SetUp();
        if (IsSkipped()) return;
        if (auto started = veltrana::testing::SessionBus::start()) bus_.emplace(std::move(*started));
        if (!bus_) GTEST_SKIP() << "no private session bus (dbus-run-session missing or silent)";
        if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) saved_ = old;
        // The program inherits it.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().c_str(), 1);
    }
    void TearDown() override {
        if (saved_) ::setenv("DBUS_SESSION_BUS_ADDRESS", saved_->c_str(), 1);
        else ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    std::optional<veltrana::testing::SessionBus> bus_;
    std::optional<std::string> saved_;
};

// How many pixels of the panel show exactly this colour (0xRRGGBB).
std::size_t pixels_of(t::TestWindow& screen, const t::TestWindow::Placement& at, std::uint32_t rgb) {
    const std::vector<std::uint32_t> pixels = screen.grab(at);
    return static_cast<std::size_t>(std::count(pixels.begin(), pixels.end(), 0xFF000000u | rgb));
}

TEST_F(OnDesktopBus, TheTraysOpenEntryShowsThePanelInTheDesktopsSchemeAndAccent) {
    // A light desktop with a red accent (#E01B24): the light panel's shade
    // is #CA1820, the dark panel's #EC6066.
    veltrana::testing::FakePortal portal(bus_->address(), 2, {{0xE0 / 255.0, 0x1B / 255.0, 0x24 / 255.0}});
    ASSERT_TRUE(portal.ready());
    veltrana::testing::TrayWatcher watcher(bus_->address());
    ASSERT_TRUE(watcher.ok());
    t::TestWindow editor(xvfb_->display());
    ASSERT_TRUE(editor.ok());
    ASSERT_TRUE(t::eventually([&] { return editor.viewable(); }));
    editor.pose_as_active(::getpid());
    editor.take_focus();
    t::Child running = start({});
    ASSERT_TRUE(watching());
    const auto item = watcher.item();
    ASSERT_TRUE(item) << log();
    EXPECT_EQ(watcher.string_property(*item, "IconName"), "veltrana-clipboard-on-light");
    copy("an older copy");
    ASSERT_TRUE(t::eventually([&] { return texts().size() == 1; }));
    copy("the newest copy");
    ASSERT_TRUE(t::eventually([&] { return texts().size() == 2; }));

    // The menu's Open entry, as the panel sends a click on it.
    ASSERT_TRUE(watcher.click_menu(*item, 1));
    ASSERT_TRUE(t::eventually([&] {
        auto at = editor.find_shown("Veltrana Clipboard");
        return at && at->y + static_cast<int>(at->height) == 768;
    })) << log();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto panel = *editor.find_shown("Veltrana Clipboard");
    keep_screenshot(editor, panel, "panel-accent-light");
    const t::TestWindow::Placement corner{panel.x + static_cast<int>(panel.width) - 6,
                                          panel.y + static_cast<int>(panel.height) - 6, 2, 2};
    EXPECT_EQ(pixels_of(editor, corner, 0xF3F3F3), 4u);
    // The selected card's border and the search field's in the accent.
    EXPECT_GT(pixels_of(editor, panel, 0xCA1820), 200u);

    // The desktop turns dark: the panel and the tray's picture follow.
    portal.change("org.freedesktop.appearance", "color-scheme", 1);
    EXPECT_TRUE(t::eventually([&] { return pixels_of(editor, corner, 0x202020) == 4u; })) << log();
    EXPECT_TRUE(t::eventually([&] { return pixels_of(editor, panel, 0xEC6066) > 200u; }));
    // The shown filter chip fades to the new accent.
    EXPECT_TRUE(t::eventually([&] { return pixels_of(editor, panel, 0xCA1820) == 0u; }));
    EXPECT_TRUE(t::eventually(
        [&] { return watcher.string_property(*item, "IconName") == "veltrana-clipboard-on-dark"; }));
    keep_screenshot(editor, panel, "panel-accent-dark");

    // Another accent (#0078D4): its dark shade is #4DB2FF.
    portal.change_accent({0.0, 0x78 / 255.0, 0xD4 / 255.0});
    EXPECT_TRUE(t::eventually([&] { return pixels_of(editor, panel, 0x4DB2FF) > 200u; })) << log();
    EXPECT_TRUE(t::eventually([&] { return pixels_of(editor, panel, 0xEC6066) == 0u; }));
    keep_screenshot(editor, panel, "panel-accent-blue-dark");

    // The entry again hides it.
    ASSERT_TRUE(watcher.click_menu(*item, 1));
    EXPECT_TRUE(t::eventually([&] { return !editor.find_shown("Veltrana Clipboard"); })) << log();
    running.terminate();
    EXPECT_EQ(running.wait(), 0) << log();
}

TEST_F(PanelWindow, OnADesktopOf144DpiThePanelIsDrawnOneAndAHalfTimesAsLarge) {
    // What xrdb leaves on the root window of a desktop set to 144 DPI.
    ::Display* d = XOpenDisplay(xvfb_->display().c_str());
    ASSERT_NE(d, nullptr);
    const std::string resources = "Xft.antialias:\t1\nXft.dpi:\t144\n";
    XChangeProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
    XSync(d, False);
    XCloseDisplay(d);

    t::TestWindow& editor = *editor_;
    ASSERT_TRUE(recorded("drawn at one and a half"));
    std::string seen = "not shown";
    // 360 logical pixels high at 1.5, across the screen at the bottom.
    const auto settled = [&] {
        auto at = editor.find_shown("Veltrana Clipboard");
        if (at)
            seen = std::to_string(at->x) + "," + std::to_string(at->y) + " " + std::to_string(at->width) + "x" +
                   std::to_string(at->height);
        return at && at->height == 540 && at->width == 1024 && at->y + static_cast<int>(at->height) == 768;
    };
    xdotool({"key", "ctrl+alt+v"});
    ASSERT_TRUE(t::eventually(settled)) << seen << "\n" << log();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto panel = *editor.find_shown("Veltrana Clipboard");
    keep_screenshot(editor, panel, "window-scale-1.5");
    // The selected card's 2-pixel accent border is 3 pixels wide now: the
    // frame is painted at the scale, not merely sized by it. Its left edge
    // runs down from the card's top at 14 x 1.5 = 21.
    const tessaline::Color accent = view::palette(false, view::default_accent_pair(), false).accent;
    const std::uint32_t rgb = 0xFF000000u | std::uint32_t{accent.red()} << 16 | std::uint32_t{accent.green()} << 8 |
                              accent.blue();
    const std::vector<std::uint32_t> pixels = editor.grab({panel.x, panel.y + 200, 60, 1});
    std::size_t first = pixels.size(), count = 0;
    for (std::size_t x = 0; x < pixels.size(); ++x) {
        if (pixels[x] != rgb) continue;
        if (first == pixels.size()) first = x;
        ++count;
    }
    EXPECT_EQ(first, 21u) << std::hex << (pixels.size() > 22 ? pixels[21] : 0) << " " << rgb;
    EXPECT_EQ(count, 3u);
    stops_cleanly();
}

TEST_F(Program, ClearEmptiesTheHistory) {
    {
        auto store = Store::open(database(), 1000);
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->record(clipboard::ClipContent::from_text("old", "", {}), 5));
    }
    ASSERT_EQ(texts().size(), 1u);
    t::Child clear = start({"--clear"});
    EXPECT_EQ(clear.wait(), 0);
    EXPECT_TRUE(texts().empty());
}

TEST_F(Program, ManagedLaunchFollowsTheSwitch) {
    // Off: the engine's start leaves at once.
    t::Child off = start({"--managed"});
    EXPECT_EQ(off.wait(), 0);

    config("[clipboard]\nenabled = true\n");
    t::Child on = start({"--managed"});
    ASSERT_TRUE(watching());
    copy("while managed");
    ASSERT_TRUE(t::eventually([&] { return texts() == std::vector<std::string>{"while managed"}; }));
    // The settings program switches the feature off: the program ends.
    config("[clipboard]\nenabled = false\n");
    EXPECT_EQ(on.wait(std::chrono::seconds(10)), 0);
}

TEST_F(Program, BadArgumentsFailWithTheirText) {
    t::Child bad = start({"--edge", "middle"});
    EXPECT_EQ(bad.wait(), 1);
}

}  // namespace
}  // namespace veltrana::clipboard_app
