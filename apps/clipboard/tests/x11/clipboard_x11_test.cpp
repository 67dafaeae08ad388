/*
 * Exercises the X11 clipboard, the paste path and the shortcut grab against an Xvfb server, with
 * xclip playing the other program. The fixture starts a server and a scratch directory for each
 * test, or skips the test if the tools are absent. For copies coming in, a listener thread runs
 * the clipboard loop and stores results under a mutex, while the test thread changes the selection
 * and polls until the result shows up. For copies going out, the test writes an item and has xclip
 * read it back. The shortcut test runs the loop itself and sends key events through XTest.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "clipboard_app/picture.hpp"
#include "clipboard_app/system/file_list.hpp"
#include "clipboard_app/system/paste.hpp"
#include "clipboard_app/system/reader.hpp"
#include "clipboard_app/system/x11_clipboard.hpp"
#include "clipboard_app/system/x11_input.hpp"
#include "tessaline/image/png.hpp"
#include "veltrana-testing/scratch.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// Last: it brings Xlib and its macros.
#include "desktop.hpp"

namespace veltrana::clipboard_app::system {
namespace {

using clipboard::ClipContent;
using clipboard::ClipKind;
namespace t = clipboard_app::testing;

// The listener loop on a thread of its own, collecting what it records.
class Listening {
public:
    // A failed open leaves `error` set, `clipboard_` null and no thread running. Tests therefore
    // assert that `error` is empty before they touch anything else.
    explicit Listening(const std::string& display) {
        auto opened = X11Clipboard::open(display.c_str());
        if (!opened) {
            error = opened.error();
            return;
        }
        clipboard_ = std::move(*opened);
        // Started in the constructor body, when the members declared after `thread_`, such as the
        // mutex and the vector, already exist. The lambda keeps `this`, so the object must stay
        // where it is while the loop runs.
        thread_ = std::thread([this] {
            clipboard_->run(
                [this](ClipboardContent& content) {
                    // Reading happens before the lock is taken, so a slow transfer does not block
                    // a test that polls `captures()`.
                    auto capture = read_capture(content, &settings, own_writes());
                    std::lock_guard lock(mutex_);
                    // Counts a change even when `read_capture` yields nothing. The count and the
                    // capture are updated under one lock, so a test that has seen the count rise
                    // can trust that an empty `captures()` means the content was turned down, not
                    // that it is still on its way.
                    ++changes_;
                    if (capture) captures_.push_back(std::move(*capture));
                },
                [] {}, std::chrono::milliseconds(100));
        });
    }
    // `stop()` has to come before `join()`, which waits for `run` to return. Joining here also
    // keeps the loop from using the members after they are destroyed. Both checks cover a failed
    // open.
    ~Listening() {
        if (clipboard_) clipboard_->stop();
        if (thread_.joinable()) thread_.join();
    }
    // Returns a copy, so the caller can look through it while the loop thread goes on adding.
    std::vector<ClipContent> captures() {
        std::lock_guard lock(mutex_);
        return captures_;
    }
    int changes() {
        std::lock_guard lock(mutex_);
        return changes_;
    }
    // Valid only after a successful open, since it dereferences `clipboard_` unchecked.
    X11Clipboard& clipboard() { return *clipboard_; }

    std::string error;
    clipboard::ClipboardSettings settings;

private:
    std::unique_ptr<X11Clipboard> clipboard_;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<ClipContent> captures_;
    int changes_ = 0;
};

using TestWindow = t::TestWindow;

class ClipboardX11 : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in `SetUp` keeps the test body from running, so `display()` may dereference
        // `xvfb_` without a check.
        if (::access(t::xclip, X_OK) != 0) GTEST_SKIP() << "xclip is not installed";
        xvfb_ = veltrana::testing::Xvfb::start();
        if (!xvfb_) GTEST_SKIP() << "Xvfb is not available";
    }
    const std::string& display() const { return xvfb_->display(); }
    std::string file(const std::string& name) const { return (scratch_.path() / name).string(); }

    veltrana::testing::ScratchDir scratch_;
    std::optional<veltrana::testing::Xvfb> xvfb_;
};

// Random colour bytes hardly compress, so the PNG stays about as large as its pixels; every fourth
// byte is an opaque alpha of 255. For 1100 by 1000 that is 4,400,000 bytes, 3,300,000 of them
// random. The fixed seed gives the same picture on each run. A failed encode returns an empty
// string.
std::string noisy_png(std::uint32_t width, std::uint32_t height) {
    std::mt19937 random(7);
    std::string rgba(std::size_t{width} * height * 4, '\0');
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<char>(i % 4 == 3 ? 255 : random() & 0xFF);
    auto made = picture::encode(width, height, rgba);
    return made ? made->png : std::string();
}

TEST_F(ClipboardX11, TextAndPictureFromXclipAreRecordedWithKindAndSource) {
    Listening listening(display());
    ASSERT_TRUE(listening.error.empty()) << listening.error;
    TestWindow active(display());
    ASSERT_TRUE(active.ok());

    t::write_file(file("text"), "copied in another program");
    t::Child text = t::xclip_set(display(), file("text"), "UTF8_STRING");
    // The "program" that copied: the active window belongs to xclip.
    active.pose_as_active(text.pid());
    ASSERT_TRUE(t::eventually([&] { return listening.captures().size() == 1; }));

    // A picture of several megabytes comes in INCR chunks.
    const std::string png = noisy_png(1100, 1000);
    // Guards the premise of this step: a smaller picture might arrive in one piece and leave the
    // chunked path untested.
    ASSERT_GT(png.size(), 2'000'000u);
    t::write_file(file("picture.png"), png);
    t::Child picture = t::xclip_set(display(), file("picture.png"), "image/png");
    active.pose_as_active(picture.pid());
    ASSERT_TRUE(t::eventually([&] { return listening.captures().size() == 2; }));

    const auto captures = listening.captures();
    EXPECT_EQ(captures[0].text, "copied in another program");
    EXPECT_EQ(captures[0].kind, ClipKind::Text);
    EXPECT_EQ(captures[0].source, t::xclip);
    EXPECT_EQ(captures[1].kind, ClipKind::Image);
    EXPECT_EQ(captures[1].source, t::xclip);
    // The first format is the PNG exactly as copied, the second a thumbnail, here scaled from 1100
    // pixels wide to 640.
    ASSERT_EQ(captures[1].formats.size(), 2u);
    EXPECT_EQ(captures[1].formats[0].data, png);
    auto thumbnail = tessaline::image::decode_png(captures[1].formats[1].data);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->width(), 640u);
}

TEST_F(ClipboardX11, PasswordManagerMarkedContentIsNotRecorded) {
    Listening listening(display());
    ASSERT_TRUE(listening.error.empty()) << listening.error;
    t::write_file(file("secret"), "secret");
    t::Child marked = t::xclip_set(display(), file("secret"), "x-kde-passwordManagerHint");
    // Waits for the change to be handled first; an empty list checked any earlier would prove
    // nothing.
    ASSERT_TRUE(t::eventually([&] { return listening.changes() == 1; }));
    EXPECT_TRUE(listening.captures().empty());

    // An excluded program is not recorded either.
    listening.settings.excluded_apps = {"xclip"};
    TestWindow active(display());
    t::write_file(file("text"), "from an excluded program");
    t::Child excluded = t::xclip_set(display(), file("text"), "UTF8_STRING");
    active.pose_as_active(excluded.pid());
    ASSERT_TRUE(t::eventually([&] { return listening.changes() == 2; }));
    EXPECT_TRUE(listening.captures().empty());
}

TEST_F(ClipboardX11, WrittenItemsAreReadBackByXclipAndNotRecordedAgain) {
    Listening listening(display());
    ASSERT_TRUE(listening.error.empty()) << listening.error;

    ASSERT_TRUE(listening.clipboard().write({"粘贴回去的文字", {{"html", "<i>x</i>"}}, ClipKind::Rich}));
    EXPECT_EQ(t::xclip_get(display(), "UTF8_STRING", scratch_.path().string()), "粘贴回去的文字");
    EXPECT_EQ(t::xclip_get(display(), "text/html", scratch_.path().string()), "<i>x</i>");

    // Large enough to go out in INCR chunks.
    std::string large;
    // Numbered lines make each part of the text different, so a lost, repeated or swapped chunk
    // shows in the comparison.
    for (int i = 0; large.size() < 3'000'000; ++i) large += "line " + std::to_string(i) + "\n";
    ASSERT_TRUE(listening.clipboard().write({large, {}, ClipKind::Text}));
    EXPECT_EQ(t::xclip_get(display(), "UTF8_STRING", scratch_.path().string()), large);

    const std::string png = noisy_png(64, 32);
    ASSERT_TRUE(listening.clipboard().write({"", {{"png", png}, {"thumbnail", png}}, ClipKind::Image}));
    EXPECT_EQ(t::xclip_get(display(), "image/png", scratch_.path().string()), png);
    // An image item without a readable picture is refused.
    EXPECT_FALSE(listening.clipboard().write({"", {{"png", "broken"}}, ClipKind::Image}));

    // The program's own selection is never read as a copy.
    EXPECT_TRUE(listening.captures().empty());
}

TEST_F(ClipboardX11, FileListsFromXclipAndBackToIt) {
    Listening listening(display());
    ASSERT_TRUE(listening.error.empty()) << listening.error;
    // Ten bytes, which the capture reports below as the size "10". The space in the name checks
    // that the path comes back in plain form from the encoded list.
    t::write_file(file("a report.txt"), "0123456789");
    const std::string list = encode_uri_list({file("a report.txt")});
    t::write_file(file("list"), list);
    t::Child copied = t::xclip_set(display(), file("list"), "text/uri-list");
    ASSERT_TRUE(t::eventually([&] { return listening.captures().size() == 1; }));
    const ClipContent files = listening.captures()[0];
    EXPECT_EQ(files.kind, ClipKind::Files);
    EXPECT_EQ(files.text, file("a report.txt"));
    ASSERT_EQ(files.formats.size(), 2u);
    EXPECT_EQ(files.formats[0].data, list);
    EXPECT_EQ(files.formats[1].data, "10");

    ASSERT_TRUE(listening.clipboard().write({files.text, files.formats, files.kind}));
    EXPECT_EQ(t::xclip_get(display(), "text/uri-list", scratch_.path().string()), list);
    // This target starts with the word "copy" and has no line end after the last address, so the
    // final CRLF of the list, two characters, is cut off.
    EXPECT_EQ(t::xclip_get(display(), "x-special/gnome-copied-files", scratch_.path().string()),
              "copy\n" + list.substr(0, list.size() - 2));
    // Only the files: no text to paste as the paths.
    EXPECT_EQ(t::xclip_get(display(), "UTF8_STRING", scratch_.path().string()), "");
}

TEST_F(ClipboardX11, PasteTypesCtrlVIntoTheWindowThatHadFocus) {
    Listening listening(display());
    ASSERT_TRUE(listening.error.empty()) << listening.error;
    TestWindow editor(display());
    ASSERT_TRUE(editor.ok());
    // X refuses the input focus to a window that is not viewable, so pasting has to wait for the
    // window to be mapped.
    ASSERT_TRUE(t::eventually([&] { return editor.viewable(); }));
    auto input = X11Input::open(display().c_str());
    ASSERT_TRUE(input) << input.error();

    // One `X11Input` object fills two of the seams, and the delay is a real sleep, so the paste
    // runs with its true timing.
    PasteSeams seams{listening.clipboard(), **input, **input, own_writes(),
                     [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }};
    EXPECT_EQ(paste({"pasted text", {}, ClipKind::Text}, editor.id(), seams), PasteOutcome::Pasted);
    EXPECT_EQ(t::xclip_get(display(), "UTF8_STRING", scratch_.path().string()), "pasted text");
    // The key events reach the window asynchronously, so the test polls before comparing.
    ASSERT_TRUE(t::eventually([&] { return !editor.presses().empty(); }));
    EXPECT_EQ(editor.presses(), (std::vector<std::string>{"ctrl+v"}));
    EXPECT_EQ((*input)->active_window(), editor.id());

    // A window that is gone takes no keys.
    EXPECT_EQ(paste({"x", {}, ClipKind::Text}, 0x7FFFFF, seams), PasteOutcome::FocusFailed);
}

}  // namespace
}  // namespace veltrana::clipboard_app::system

namespace veltrana::clipboard_app::system {
namespace {

TEST_F(ClipboardX11, TheShortcutIsGrabbedOnTheRootAndReportedOncePerPress) {
    auto opened = X11Clipboard::open(display().c_str());
    ASSERT_TRUE(opened) << opened.error();
    X11Clipboard& clipboard = **opened;
    // Atomic because the callback adds to it on the loop thread while the test reads it here.
    std::atomic<int> presses{0};
    ASSERT_TRUE(clipboard.grab_hotkey(clipboard::Hotkey{}, [&] { ++presses; }));
    // A second client cannot take the same shortcut.
    auto other = X11Clipboard::open(display().c_str());
    ASSERT_TRUE(other);
    // X lets only one client hold a given key grab on a window, and the first clipboard already
    // has it on the root.
    EXPECT_FALSE((*other)->grab_hotkey(clipboard::Hotkey{}, [] {}));

    std::thread loop([&] { clipboard.run([](ClipboardContent&) {}, [] {}, std::chrono::milliseconds(50)); });
    Display* d = XOpenDisplay(display().c_str());
    ASSERT_NE(d, nullptr);
    // XTest takes keycodes, not keysyms, so each symbol is looked up in the server's keyboard
    // mapping.
    const auto key = [&](KeySym sym, bool down) { XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), down, CurrentTime); };
    // Ctrl+Alt+V, the default shortcut; a plain V is not it.
    key(XK_Control_L, true);
    key(XK_Alt_L, true);
    key(XK_v, true);
    key(XK_v, false);
    key(XK_Alt_L, false);
    key(XK_Control_L, false);
    key(XK_v, true);
    key(XK_v, false);
    // Xlib buffers requests; this sends them and waits until the server has processed them.
    XSync(d, False);
    EXPECT_TRUE(t::eventually([&] { return presses == 1; }));
    // `eventually` returns at the first report, so this pause gives a wrong second one, say from
    // the plain V, time to arrive before the count is checked again.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(presses, 1);
    const PanelPlace place = clipboard.panel_place();
    EXPECT_EQ(place.area, (ScreenArea{0, 0, 1024, 768}));
    // The virtual screen's 96 DPI.
    EXPECT_FLOAT_EQ(place.scale, 1.0f);
    XCloseDisplay(d);
    // The loop thread uses `clipboard` and `presses` by reference, so it must be stopped and
    // joined before they go out of scope.
    clipboard.stop();
    loop.join();
}

}  // namespace
}  // namespace veltrana::clipboard_app::system
