// The shadows of the candidate window and the status bar let clicks through
// to the window below (an input shape on the body), on a real X server with
// real pointer input from xdotool; a click on the body still reaches them.

#include "ui/display/display.hpp"
#include "ui/windows.hpp"

#include "views.hpp"
#include "x11_fixture.hpp"

#include "tessaline/text/font_library.hpp"

namespace veltrana::server::ui {
namespace {

class ShadowClickTest : public X11Test {
protected:
    void SetUp() override {
        X11Test::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!tessaline::FontLibrary::load("zh-CN")) GTEST_SKIP() << "no UI font";
        // An ordinary window over the whole screen, below the engine's.
        below = XCreateSimpleWindow(reader, DefaultRootWindow(reader), 0, 0, 1024, 768, 0, 0, 0xFFFFFF);
        XSelectInput(reader, below, ButtonPressMask);
        XMapWindow(reader, below);
        XSync(reader, False);
    }

    // Whether the window below got a press of button 1 at the screen point
    // within a bounded wait.
    bool below_pressed_at(int x, int y) {
        for (int round = 0; round < 200; ++round) {
            XEvent event;
            while (XCheckWindowEvent(reader, below, ButtonPressMask, &event)) {
                if (event.xbutton.button == 1 && event.xbutton.x_root == x && event.xbutton.y_root == y) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // A point on the shadow: inside the engine's window, outside its body.
    std::pair<int, int> shadow_point(const ScreenRect& body) {
        const auto window = shown_window_at(body.left + 2, body.top + 2);
        EXPECT_TRUE(window);
        XWindowAttributes a{};
        if (window) XGetWindowAttributes(reader, *window, &a);
        EXPECT_LT(a.x + 1, body.left);
        EXPECT_LT(a.y + 1, body.top);
        return {a.x + 1, a.y + 1};
    }

    void click(int x, int y) { ASSERT_TRUE(xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"})); }

    ::Window below = 0;
};

TEST_F(ShadowClickTest, TheCandidateWindowsShadowPassesClicksAndItsBodyStillChooses) {
    for (const bool themed : {false, true}) {
        SCOPED_TRACE(themed ? "themed" : "plain");
        std::vector<CandidateWindowEvent> events;
        EventSinks sinks;
        sinks.candidate_window = [&](CandidateWindowEvent e) { events.push_back(std::move(e)); };
        auto cell = themed ? std::make_unique<painter::RendererCell>(
                                 [] { return std::optional<std::filesystem::path>(); })
                           : nullptr;
        auto made = ServerWindows::create(std::move(*display::open_x11_display()), std::move(sinks), std::move(cell));
        ASSERT_TRUE(made);
        ServerWindows& windows = **made;
        if (themed) windows.handle(command::ApplyAppearance{Appearance{}});
        windows.handle(command::ShowCandidates{std::make_unique<CandidatesView>(four_candidates("ni'hao", ScreenRect{200, 150, 202, 170}))});
        auto& window = windows.candidate_window();
        ASSERT_TRUE(window.shown());
        const auto& state = window.click_state();
        ASSERT_FALSE(state.regions.empty());
        // The body's corner is where the click regions start from.
        ScreenRect body{state.origin_x, state.origin_y, state.origin_x + 1, state.origin_y + 1};
        if (window.content()) body = *window.content();

        const auto [sx, sy] = shadow_point(body);
        click(sx, sy);
        EXPECT_TRUE(below_pressed_at(sx, sy));

        const painter::HitRegion* second = nullptr;
        for (const auto& region : state.regions) {
            if (region.target == painter::HitTarget{painter::HitTarget::Candidate{1}}) second = &region;
        }
        ASSERT_NE(second, nullptr);
        click(static_cast<int>(state.origin_x + second->x + second->width / 2),
              static_cast<int>(state.origin_y + second->y + second->height / 2));
        for (int i = 0; i < 200 && events.empty(); ++i) {
            windows.handle_events();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The shadow's click never reached the window: only the body's is here.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0], CandidateWindowEvent(window::Click{hit::Candidate{1}}));
        windows.handle(command::HideCandidates{});
    }
}

TEST_F(ShadowClickTest, TheStatusBarsShadowPassesClicksAndItsModeCellStillSwitches) {
    std::vector<StatusBarAction> actions;
    EventSinks sinks;
    sinks.status_bar = [&](StatusBarAction a) { actions.push_back(a); };
    auto made = ServerWindows::create(std::move(*display::open_x11_display()), std::move(sinks));
    ASSERT_TRUE(made);
    ServerWindows& windows = **made;
    StatusBarState state;
    state.position = std::pair<std::int32_t, std::int32_t>{100, 600};
    windows.handle(command::ShowStatusBar{std::make_unique<StatusBarState>(state)});
    ASSERT_NE(windows.status_bar(), nullptr);
    const status::StatusBar& bar = *windows.status_bar();
    ASSERT_TRUE(bar.shown());
    ASSERT_FALSE(bar.edges().empty());
    const display::Point at = *bar.position();

    const auto [sx, sy] = shadow_point(ScreenRect{at.x, at.y, at.x + bar.edges().back(), at.y + 10});
    click(sx, sy);
    EXPECT_TRUE(below_pressed_at(sx, sy));
    windows.handle_events();
    EXPECT_TRUE(actions.empty());

    click(at.x + bar.edges()[0] / 2, at.y + 5);
    for (int i = 0; i < 200 && actions.empty(); ++i) {
        windows.handle_events();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0], StatusBarAction::ToggleMode);
}

}  // namespace
}  // namespace veltrana::server::ui
