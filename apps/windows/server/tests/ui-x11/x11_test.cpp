// The windows on a real X server (Xvfb, started here): what is presented
// is what the screen shows, read back with XGetImage, and real pointer
// input from xdotool comes back as the window's events. The screenshots are
// kept under artefacts/ui-x11/ of the build folder.

#include "ui/display/display.hpp"
#include "ui/windows.hpp"

#include "dispatch/key_hint_rows.hpp"

#include "x11_fixture.hpp"

#include "tessaline/text/font_library.hpp"

namespace veltrana::server::ui {
namespace {

namespace protocol = platform::pipe::protocol;
using display::WindowKind;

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

TEST_F(X11Test, TheThemedWindowsShowTheCandidatesTheKeyHintAndTheStatusBar) {
    if (!tessaline::FontLibrary::load("zh-CN")) GTEST_SKIP() << "no UI font";
    auto made = ServerWindows::create(
        std::move(*display::open_x11_display()), EventSinks{},
        std::make_unique<painter::RendererCell>([] { return std::optional<std::filesystem::path>(); }));
    ASSERT_TRUE(made);
    ServerWindows& windows = **made;
    windows.handle(command::ApplyAppearance{Appearance{}});

    CandidatesView view;
    for (const char* text : {"你好", "拟好", "泥壕", "倪浩"}) {
        protocol::Candidate c;
        c.text = text;
        view.frame.candidates.items.push_back(c);
    }
    view.frame.preedit.push_back({"nihk", protocol::SegmentKind::Typed});
    view.frame.cursor = 4;
    view.anchor = ScreenRect{700, 150, 702, 170};
    KeyHint hint;
    hint.kind = KeyHint::Kind::Shuangpin;
    core::shuangpin::Layout layout;
    for (char c = 'a'; c <= 'z'; ++c) layout.add_final(static_cast<char32_t>(c), {std::string(1, c) + "n"});
    layout.add_initial(U'u', std::string("sh"));
    hint.rows = dispatch::shuangpin_key_rows(layout, U'k');
    view.key_hint = hint;
    windows.handle(command::ShowCandidates{std::make_unique<CandidatesView>(view)});
    ASSERT_TRUE(windows.candidate_window().content());
    const ScreenRect content = *windows.candidate_window().content();
    const auto candidates = shown_window_at(content.left + 10, content.top + 10);
    ASSERT_TRUE(candidates);
    save(screenshot(*candidates), "candidates-themed.png");
    ASSERT_NE(windows.candidate_window().key_hint(), nullptr);
    EXPECT_TRUE(windows.candidate_window().key_hint()->shown());
    // Left of the candidate window, its top with the window's.
    const auto hint_window = shown_window_at(content.left - 60, content.top + 10);
    ASSERT_TRUE(hint_window);
    save(screenshot(*hint_window), "key-hint.png");

    StatusBarState state;
    state.scheme_label = "全拼";
    state.full_width = true;
    state.position = std::pair<std::int32_t, std::int32_t>{100, 600};
    windows.handle(command::ShowStatusBar{std::make_unique<StatusBarState>(state)});
    ASSERT_NE(windows.status_bar(), nullptr);
    EXPECT_TRUE(windows.status_bar()->shown());
    const auto bar = shown_window_at(110, 610);
    ASSERT_TRUE(bar);
    save(screenshot(*bar), "status-themed.png");
    EXPECT_EQ(windows.status_bar()->edges().size(), 4u);
}

}  // namespace
}  // namespace veltrana::server::ui
