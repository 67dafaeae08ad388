// The windows on a real X server (Xvfb, started here): what is presented
// is what the screen shows, read back with XGetImage, and real pointer
// input from xdotool comes back as the window's events. The screenshots are
// kept under artefacts/ui-x11/ of the build folder.

#include "ui/display/display.hpp"
#include "ui/windows.hpp"

#include "dispatch/key_hint_rows.hpp"

#include "views.hpp"
#include "x11_fixture.hpp"

#include "tessaline/text/font_library.hpp"

namespace veltrana::server::ui {
namespace {

using display::WindowKind;

// Two X connections are at work here: the display under test presents, and the fixture's reader
// looks at the result. Requests on one are not ordered against the other, so what the reader sees
// has to be polled for instead of read once. The body runs twice, once with shared memory and once
// with pictures sent over the connection, and expects the same pixels from both.
TEST_F(X11Test, APresentedPictureIsWhatTheScreenShowsThroughSharedMemoryOrTheConnection) {
    for (const bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "shared memory" : "the connection");
        auto opened = display::open_x11_display({.shared_memory = shared});
        ASSERT_TRUE(opened) << opened.error();
        auto& d = **opened;
        // Xvfb runs beside the test: it shares memory when asked to.
        EXPECT_EQ(d.shares_memory(), shared);
        EXPECT_EQ(d.dpi(), 96u);
        EXPECT_EQ(d.work_area({10, 10}), (ScreenRect{0, 0, 1024, 768}));
        auto window = d.create_window(WindowKind::Candidates, "岚栖候选");
        ASSERT_TRUE(window);
        auto picture = tessaline::Pixmap::create(40, 20);
        ASSERT_TRUE(picture);
        // Fills columns 0 to 19 with one colour and 20 to 39 with the other, so the probes at x =
        // 5 and x = 30 lie well inside their halves. It repaints the same picture, which keeps its
        // size at 40 by 20.
        auto paint = [&](tessaline::Color left, tessaline::Color right) {
            for (std::uint32_t y = 0; y < 20; ++y) {
                for (std::uint32_t x = 0; x < 40; ++x) picture->set_pixel(x, y, (x < 20 ? left : right).value);
            }
        };
        // Red beside blue shows up a swapped byte order: the left half would then read back as
        // blue.
        paint(tessaline::Color::rgba(255, 0, 0), tessaline::Color::rgba(0, 0, 255));
        ASSERT_TRUE(d.present(*window, {50, 60}, *picture));
        // The segment was attached: the picture went the way asked for.
        EXPECT_EQ(d.shares_memory(), shared);
        const auto shown = shown_window();
        ASSERT_TRUE(shown);
        XWindowAttributes a{};
        XGetWindowAttributes(reader, *shown, &a);
        EXPECT_EQ(a.x, 50);
        EXPECT_EQ(a.y, 60);
        EXPECT_EQ(a.width, 40);
        // Depth 32 means the window has an alpha byte of its own, which screenshot() reads from
        // the top eight bits of each pixel.
        EXPECT_EQ(a.depth, 32);
        const tessaline::Pixmap shot = screenshot(*shown);
        save(shot, shared ? "present.png" : "present-put.png");
        // The comparison covers the whole 32-bit value, so a wrong alpha fails as surely as a
        // wrong colour.
        EXPECT_EQ(shot.pixel(5, 5), tessaline::Color::rgba(255, 0, 0).value);
        EXPECT_EQ(shot.pixel(30, 5), tessaline::Color::rgba(0, 0, 255).value);
        // The next picture of the same size reuses the segment once the
        // server has read the last one; a larger one gets a new one.
        paint(tessaline::Color::rgba(0, 255, 0), tessaline::Color::rgba(255, 255, 255));
        ASSERT_TRUE(d.present(*window, {50, 60}, *picture));
        // The other connection's requests may still be on their way.
        auto eventually = [&](std::uint32_t x, std::uint32_t y, tessaline::Color color) {
            // Up to 100 rounds with 20 ms between them, so about two seconds before giving up.
            // Each round takes a new screenshot, which asks for the window's size again and so
            // notices a resize.
            for (int i = 0; i < 100; ++i) {
                const tessaline::Pixmap now = screenshot(*shown);
                // The bounds are tested first because the window may still have its old size: (55,
                // 25) lies outside 40 by 20, and the pixel must not be read until the window has
                // grown.
                if (x < now.width() && y < now.height() && now.pixel(x, y) == color.value) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            return false;
        };
        EXPECT_TRUE(eventually(5, 5, tessaline::Color::rgba(0, 255, 0)));
        EXPECT_TRUE(eventually(30, 5, tessaline::Color::rgba(255, 255, 255)));
        // Larger in both directions than the first picture. The probe at (55, 25) exists only in
        // the new size, so it cannot pass on the old contents.
        auto larger = tessaline::Pixmap::create(60, 30);
        ASSERT_TRUE(larger);
        for (std::uint32_t y = 0; y < 30; ++y)
            for (std::uint32_t x = 0; x < 60; ++x) larger->set_pixel(x, y, tessaline::Color::rgba(10, 20, 30).value);
        ASSERT_TRUE(d.present(*window, {50, 60}, *larger));
        EXPECT_TRUE(eventually(55, 25, tessaline::Color::rgba(10, 20, 30)));
        d.hide(*window);
        // Waits until the root has no viewable child. The next pass depends on this, since
        // shown_window() takes whichever override-redirect window is viewable and could otherwise
        // pick up this one.
        EXPECT_TRUE(none_shown());
        d.destroy_window(*window);
    }
}

TEST_F(X11Test, TheCandidateWindowShowsAtTheCaretAndTakesClicksAndTheWheel) {
    if (!tessaline::FontLibrary::load("zh-CN")) GTEST_SKIP() << "no UI font";
    // Declared before the windows, because the sink holds a reference to it: locals are destroyed
    // in reverse order, so the list outlives whatever may still call the sink.
    std::vector<CandidateWindowEvent> events;
    EventSinks sinks;
    sinks.candidate_window = [&](CandidateWindowEvent e) { events.push_back(std::move(e)); };
    auto made = ServerWindows::create(std::move(*display::open_x11_display()), std::move(sinks));
    ASSERT_TRUE(made);
    ServerWindows& windows = **made;

    // The anchor is a caret 2 pixels wide and 20 high, given as left, top, right and bottom. The
    // window's body is expected at the caret's left edge, 200, and 2 pixels below its bottom: 170
    // + 2 = 172.
    CandidatesView view = four_candidates("ni'hao", ScreenRect{200, 150, 202, 170});
    view.frame.page_count = 3;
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

    // Regions are relative to the click origin, so a screen point is the origin plus the region's
    // offset plus half its size. Index 1 is the second candidate, matching the zero-based
    // Candidate{1} expected below.
    const auto& second = click.regions[1];
    const int x = static_cast<int>(click.origin_x + second.x + second.width / 2);
    const int y = static_cast<int>(click.origin_y + second.y + second.height / 2);
    ASSERT_TRUE(xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}));
    // Button 5 is the wheel turned toward the user. The command has no mousemove, so it acts where
    // the click before it left the pointer, over the same candidate.
    ASSERT_TRUE(xdotool({"click", "5"}));
    // xdotool finishing does not mean the window has taken its events: they reach the sink only
    // while handle_events() runs on this thread. The loop pumps for about two seconds at most and
    // stops at the second event.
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
    // The appearance is applied before anything is shown, so that the first window drawn already
    // has the theme.
    windows.handle(command::ApplyAppearance{Appearance{}});

    // The caret sits far to the right, at x = 700, which leaves room for the key hint on the
    // candidate window's left.
    CandidatesView view = four_candidates("nihk", ScreenRect{700, 150, 702, 170});
    KeyHint hint;
    hint.kind = KeyHint::Kind::Shuangpin;
    core::shuangpin::Layout layout;
    // Gives each letter key a made-up final, the letter followed by n, so that k carries "kn".
    // Every key then has something to show without a real scheme being loaded.
    for (char c = 'a'; c <= 'z'; ++c) layout.add_final(static_cast<char32_t>(c), {std::string(1, c) + "n"});
    layout.add_initial(U'u', std::string("sh"));
    hint.rows = dispatch::shuangpin_key_rows(layout, U'k');
    // The hint travels inside the candidates' view and has no command of its own, so it must be
    // set before the view is copied into ShowCandidates.
    view.key_hint = hint;
    windows.handle(command::ShowCandidates{std::make_unique<CandidatesView>(view)});
    ASSERT_TRUE(windows.candidate_window().content());
    const ScreenRect content = *windows.candidate_window().content();
    ASSERT_NE(windows.candidate_window().key_hint(), nullptr);
    EXPECT_TRUE(windows.candidate_window().key_hint()->shown());
    // Left of the candidate window, its top with the window's.
    const auto hint_window = shown_window_at(content.left - 60, content.top + 10);
    ASSERT_TRUE(hint_window);
    save(screenshot(*hint_window), "key-hint.png");
    // The hint's shadow reaches over the candidate window's left edge: the
    // candidates are taken at their right end, and must be another window.
    const auto candidates = shown_window_at(content.right - 10, content.top + 10);
    ASSERT_TRUE(candidates);
    // Without this check both screenshots could be of one window, since shown_window_at() returns
    // the topmost window at a point where the two overlap.
    ASSERT_NE(*candidates, *hint_window);
    save(screenshot(*candidates), "candidates-themed.png");

    StatusBarState state;
    state.scheme_label = "全拼";
    state.full_width = true;
    state.position = std::pair<std::int32_t, std::int32_t>{100, 600};
    windows.handle(command::ShowStatusBar{std::make_unique<StatusBarState>(state)});
    ASSERT_NE(windows.status_bar(), nullptr);
    EXPECT_TRUE(windows.status_bar()->shown());
    // Ten pixels in from the requested position (100, 600) on both axes, which falls on the bar's
    // body and not on its shadow.
    const auto bar = shown_window_at(110, 610);
    ASSERT_TRUE(bar);
    save(screenshot(*bar), "status-themed.png");
    EXPECT_EQ(windows.status_bar()->edges().size(), 4u);
}


// The screen point at the centre of the panel's first region of a kind.
template <typename T>
std::optional<std::pair<int, int>> panel_target(const panel::SymbolPanel& panel, std::size_t skip = 0) {
    // Only regions of the wanted kind count toward skip. With skip = 2 the first two matches are
    // passed over and the third is returned; with fewer matches the result is empty, which callers
    // must check.
    for (const auto& r : panel.regions()) {
        const auto* p = std::get_if<render::renderer::PanelHit>(&r.target.value);
        if (p == nullptr || !std::holds_alternative<T>(p->value)) continue;
        if (skip-- > 0) continue;
        return std::pair<int, int>{panel.origin().x + static_cast<int>(r.x + r.width / 2),
                                   panel.origin().y + static_cast<int>(r.y + r.height / 2)};
    }
    return std::nullopt;
}

TEST_F(X11Test, TheSymbolPanelShowsBelowTheCaretAndTakesClicksDoubleClicksDragsAndTheWheel) {
    if (!tessaline::FontLibrary::load("zh-CN")) GTEST_SKIP() << "no UI font";
    std::vector<SymbolPanelEvent> events;
    EventSinks sinks;
    sinks.symbol_panel = [&](SymbolPanelEvent e) { events.push_back(e); };
    auto made = ServerWindows::create(
        std::move(*display::open_x11_display()), std::move(sinks),
        std::make_unique<painter::RendererCell>([] { return std::optional<std::filesystem::path>(); }));
    ASSERT_TRUE(made);
    ServerWindows& windows = **made;
    windows.handle(command::ApplyAppearance{Appearance{}});
    using Kind = SymbolPanelEvent::Kind;
    using PanelHit = render::renderer::PanelHit;
    // Pumps events for about three seconds at most and returns without a word on a timeout, so
    // each call is followed by a check of the number of events.
    auto wait_for = [&](std::size_t count) {
        for (int i = 0; i < 300 && events.size() < count; ++i) {
            windows.handle_events();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };

    PanelView view;
    view.visible_kinds = {2, 3};
    view.tabs = {"常用", "标点", "数学", "箭头"};
    view.current_tab = 1;
    view.columns = 8;
    const char* symbols[] = {"，", "。", "、", "；", "：", "？", "！", "……", "——", "·", "「", "」", "《", "》", "（", "）"};
    // Lays the sixteen symbols out in two rows of eight by r * 8 + c: the second row starts at
    // index 8.
    for (int r = 0; r < 2; ++r) {
        std::vector<PanelCell> row;
        for (int c = 0; c < 8; ++c) row.push_back(PanelCell{false, symbols[r * 8 + c], platform::CandidateKind::Symbol, std::nullopt});
        view.rows.push_back(row);
    }
    view.highlighted = 0;
    view.page_label = "1/4";
    windows.handle(command::ShowSymbolPanel{std::make_unique<PanelView>(view), ScreenRect{200, 150, 202, 170}});
    panel::SymbolPanel* panel = windows.symbol_panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->shown());
    EXPECT_EQ(panel->origin().x, 200);
    EXPECT_GE(panel->origin().y, 172);
    const auto shown = shown_window_at(panel->origin().x + 10, panel->origin().y + 10);
    ASSERT_TRUE(shown);
    const tessaline::Pixmap shot = screenshot(*shown);
    save(shot, "symbol-panel.png");
    // The window takes the pointer over its content only, not its shadow.
    int count = 0, ordering = 0;
    XRectangle* input = XShapeGetRectangles(reader, *shown, ShapeInput, &count, &ordering);
    ASSERT_EQ(count, 1);
    XWindowAttributes panel_window{};
    XGetWindowAttributes(reader, *shown, &panel_window);
    // The panel's origin is in screen coordinates and the shape's rectangle in window coordinates.
    // Subtracting the window's own position leaves the shadow's margin, where the rectangle must
    // begin.
    EXPECT_EQ(input[0].x, panel->origin().x - panel_window.x);
    EXPECT_EQ(input[0].y, panel->origin().y - panel_window.y);
    EXPECT_EQ(input[0].width, panel->width());
    EXPECT_EQ(input[0].height, panel->height());
    XFree(input);
    std::size_t opaque = 0;
    for (std::uint32_t y = 0; y < shot.height(); ++y)
        for (std::uint32_t x = 0; x < shot.width(); ++x) opaque += (shot.pixel(x, y) >> 24) >= 200;
    // More than a third of the pixels must have an alpha of at least 200, so a window that is
    // blank or holds little but shadow fails.
    EXPECT_GT(opaque, std::size_t{shot.width()} * shot.height() / 3);

    // A click on the third cell, then a double click on it.
    const auto cell = panel_target<PanelHit::Cell>(*panel, 2);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(xdotool({"mousemove", std::to_string(cell->first), std::to_string(cell->second), "click", "1"}));
    wait_for(1);
    // Lets the double-click interval run out. Otherwise the first click of the coming pair could
    // join with the one just made and be reported as a double click.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ASSERT_TRUE(xdotool({"click", "--repeat", "2", "--delay", "60", "1"}));
    wait_for(3);
    // One event for the single click and two for the pair: the pair's first press still arrives as
    // a plain click, and only its second has the flag set.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], (SymbolPanelEvent{Kind::CellClick, false, 2}));
    EXPECT_EQ(events[1], (SymbolPanelEvent{Kind::CellClick, false, 2}));
    EXPECT_EQ(events[2], (SymbolPanelEvent{Kind::CellClick, true, 2}));
    // wait_for() counts the whole list, so it is emptied before each new gesture.
    events.clear();
    // Two notches toward the user scroll two rows down.
    ASSERT_TRUE(xdotool({"click", "--repeat", "2", "--delay", "30", "5"}));
    wait_for(2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], (SymbolPanelEvent{Kind::Scroll, false, 1}));
    events.clear();

    // The translation page: Shift and a press on the draft, then a drag.
    PanelView translation;
    translation.visible_kinds = {0, 2, 3};
    translation.tabs = {"英语", "日语"};
    translation.status = "已翻译 · 英语";
    PanelDraftView draft;
    draft.text = "今天天气很好";
    // Counted in characters, not bytes: the draft has six, so the caret stands at its end.
    draft.cursor = 6;
    draft.candidates = {PanelCell{false, "The weather is nice today", platform::CandidateKind::Symbol, std::nullopt}};
    translation.draft = draft;
    windows.handle(command::ShowSymbolPanel{std::make_unique<PanelView>(translation), std::nullopt});
    ASSERT_TRUE(panel->shown());
    // The window is looked up again from the panel's current origin, because the new content may
    // have changed its place or size.
    const auto translated = shown_window_at(panel->origin().x + 10, panel->origin().y + 10);
    ASSERT_TRUE(translated);
    save(screenshot(*translated), "symbol-panel-translation.png");
    const auto from = panel_target<PanelHit::Caret>(*panel, 1);
    const auto to = panel_target<PanelHit::Caret>(*panel, 4);
    ASSERT_TRUE(from && to);
    // Shift is held only for the press and let go before the pointer moves. The last event must
    // have its flag set all the same, so the drag has to extend the selection without the key.
    ASSERT_TRUE(xdotool({"mousemove", std::to_string(from->first), std::to_string(from->second), "keydown", "shift",
                         "mousedown", "1", "keyup", "shift", "mousemove", std::to_string(to->first),
                         std::to_string(to->second), "mouseup", "1"}));
    wait_for(2);
    // A drag may report more than one caret position on its way, so the number is a lower bound
    // and only the first and last events are examined.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front().kind, Kind::Caret);
    EXPECT_TRUE(events.front().flag);
    EXPECT_EQ(events.back().kind, Kind::Caret);
    EXPECT_TRUE(events.back().flag);
    EXPECT_NE(events.back().number, events.front().number);
    EXPECT_FALSE(panel->dragging());

    windows.handle(command::HideSymbolPanel{});
    EXPECT_TRUE(none_shown());
}

}  // namespace
}  // namespace veltrana::server::ui
