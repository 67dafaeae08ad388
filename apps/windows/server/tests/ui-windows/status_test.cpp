/*
 * Checks the status bar's texts, clicks, drags and colours. Most tests show a bar on a fake
 * display and hand it pointer events, then read the actions it reports or the pixels it painted.
 * The last one goes through ServerWindows instead, because repainting after a desktop change is
 * driven by its event handling. Tests that draw are skipped without a UI font.
 */
#include "ui/display/fake_display.hpp"
#include "ui/status/status_bar.hpp"
#include "ui/windows.hpp"

#include "tessaline/text/font_library.hpp"

#include <gtest/gtest.h>

namespace veltrana::server::ui::status {
namespace {

using display::FakeDisplay;
using display::PointerEvent;
using display::WindowKind;

// The mode flags have an order of precedence: Vietnamese wins over English, and English over
// Zhuyin. The scheme's name is added in plain Chinese mode alone, so the Zhuyin case shows just
// its own label although a scheme is set.
TEST(StatusBarText, ModeCellAndPunctuation) {
    struct Case {
        bool vietnamese, english, zhuyin;
        std::optional<std::string> scheme;
        std::string label;
    };
    const std::vector<Case> cases = {
        {true, true, false, std::nullopt, "越"},
        {false, true, true, std::nullopt, "英"},
        {false, false, true, std::string("注音"), "注"},
        {false, false, false, std::string("小鹤双拼"), "中 · 小鹤双拼"},
        {false, false, false, std::nullopt, "中"},
    };
    for (const Case& c : cases) EXPECT_EQ(mode_label(c.vietnamese, c.english, c.zhuyin, c.scheme), c.label);
    EXPECT_EQ(punctuation_glyphs(true), "，。");
    EXPECT_EQ(punctuation_glyphs(false), ",.");
}

// The painter needs a loaded font library, so it sits in an optional that SetUp fills. It is
// declared before the bar, which is handed a pointer to it on show, and so outlives the bar.
class StatusBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto library = tessaline::FontLibrary::load("zh-CN");
        if (!library) GTEST_SKIP() << "no UI font";
        painter.emplace(tessaline::Fonts(std::move(*library)));
        auto made = StatusBar::create(
            display, [this](StatusBarAction a) { actions.push_back(a); }, [this] { ++settings; });
        ASSERT_TRUE(made);
        bar = std::move(*made);
        id = *display.id_of(WindowKind::StatusBar);
    }
    // Sends any kind of pointer event, not just presses. A motion carries no button, the other
    // kinds the left one.
    void press(PointerEvent::Kind kind, std::int32_t x, std::int32_t y) {
        const PointerEvent::Button button =
            kind == PointerEvent::Kind::Motion ? PointerEvent::Button::None : PointerEvent::Button::Left;
        bar->on_event(PointerEvent{kind, id, button, {}, {x, y}});
    }

    FakeDisplay display;
    std::optional<painter::PlainPainter> painter;
    std::unique_ptr<StatusBar> bar;
    display::WindowId id = 0;
    std::vector<StatusBarAction> actions;
    int settings = 0;
};

TEST_F(StatusBarTest, CellsAreButtonsAndADragMovesTheBar) {
    StatusBarState state;
    state.position = std::make_pair(100, 200);
    state.full_width = true;
    bar->show(state, &*painter);
    ASSERT_TRUE(bar->shown());
    // Each edge is the right end of a cell, measured from the bar's left side, so the last one is
    // also the bar's width.
    ASSERT_EQ(bar->edges().size(), 4u);
    EXPECT_EQ(bar->position(), (display::Point{100, 200}));
    const auto& e = bar->edges();
    // Only the bar itself takes the pointer: its shadow lets clicks through.
    const FakeDisplay::Window* window = display.find(WindowKind::StatusBar);
    ASSERT_TRUE(window->input_area);
    EXPECT_EQ(window->input_area->left, 100 - window->at.x);
    EXPECT_EQ(window->input_area->top, 200 - window->at.y);
    EXPECT_EQ(window->input_area->right - window->input_area->left, e.back());
    // A margin above zero shows that the picture really is wider than the bar, leaving room for
    // the shadow.
    EXPECT_GT(window->input_area->left, 0);
    // The first cell runs from 0 to e[0] and each later one from the edge before it, so a centre
    // is half the sum of a cell's two edges.
    const std::int32_t centres[4] = {e[0] / 2, (e[0] + e[1]) / 2, (e[1] + e[2]) / 2, (e[2] + e[3]) / 2};
    for (std::int32_t c : centres) {
        press(PointerEvent::Kind::Press, 100 + c, 205);
        press(PointerEvent::Kind::Release, 100 + c, 205);
    }
    // Four clicks make three actions: the remaining cell calls the settings callback instead.
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0], StatusBarAction::ToggleMode);
    EXPECT_EQ(actions[1], StatusBarAction::TogglePunctuation);
    EXPECT_EQ(actions[2], StatusBarAction::OpenSymbolPanel);
    EXPECT_EQ(settings, 1);

    press(PointerEvent::Kind::Press, 105, 205);
    press(PointerEvent::Kind::Motion, 155, 245);
    EXPECT_EQ(display.grabbed, id);
    press(PointerEvent::Kind::Release, 155, 245);
    EXPECT_FALSE(display.grabbed);
    ASSERT_EQ(actions.size(), 4u);
    // The pointer went 50 right and 40 down, so the bar goes from 100, 200 to 150, 240. The drag
    // reports this one action and does not also count as a click on the cell where it began.
    EXPECT_EQ(actions[3], StatusBarAction::moved(150, 240));

    bar->hide();
    EXPECT_FALSE(display.find(WindowKind::StatusBar)->shown);
}

TEST_F(StatusBarTest, ADragStaysInsideTheWorkArea) {
    StatusBarState state;
    state.position = std::make_pair(10, 10);
    bar->show(state, &*painter);
    press(PointerEvent::Kind::Press, 15, 15);
    press(PointerEvent::Kind::Motion, -500, -500);
    press(PointerEvent::Kind::Release, -500, -500);
    ASSERT_EQ(actions.size(), 1u);
    // The pointer moved by -515 both ways, which would put the bar at -505, -505; it is held at
    // the work area's corner and the held position is the one reported.
    EXPECT_EQ(actions[0], StatusBarAction::moved(0, 0));
}


// A fixed setting ignores the desktop: the first two cases set the desktop to the opposite of what
// is expected. The last two follow it both ways.
TEST_F(StatusBarTest, TheAppearanceSettingDecidesLightOrDarkAndTheDesktopOnlyWhenFollowed) {
    struct Case {
        platform::config::Appearance appearance;
        bool desktop_dark;
        bool dark;
    };
    using platform::config::Appearance;
    const Case cases[] = {
        {Appearance::Dark, false, true},
        {Appearance::Light, true, false},
        {Appearance::System, true, true},
        {Appearance::System, false, false},
    };
    for (const Case& c : cases) {
        // Set before the show, which is when the bar is painted with it.
        display.dark = c.desktop_dark;
        StatusBarState state;
        state.position = std::make_pair(100, 200);
        state.appearance = c.appearance;
        bar->show(state, &*painter);
        const FakeDisplay::Window* window = display.find(WindowKind::StatusBar);
        ASSERT_TRUE(window->picture);
        // Inside the panel, left of the first text: the fill.
        const std::uint32_t at = static_cast<std::uint32_t>(bar->position()->x - window->at.x + 2);
        const std::uint32_t mid = window->picture->height() / 2;
        // The expected colour comes from the style itself, so a changed palette does not break the
        // test.
        const tessaline::Color fill = painter::PlainStyle::create(96, c.dark).background;
        EXPECT_EQ(window->picture->pixel(at, mid), fill.value)
            << static_cast<int>(c.appearance) << " desktop dark " << c.desktop_dark;
    }
}


TEST(StatusBarDesktop, ADesktopTurningDarkPaintsTheBarFollowingItAgain) {
    if (!tessaline::FontLibrary::load("zh-CN")) GTEST_SKIP() << "no UI font";
    auto fake = std::make_unique<FakeDisplay>();
    FakeDisplay* display = fake.get();
    auto windows = ServerWindows::create(std::move(fake), EventSinks{},
                                         std::make_unique<painter::RendererCell>(
                                             [] { return std::optional<std::filesystem::path>(); }));
    ASSERT_TRUE(windows);
    StatusBarState state;
    state.position = std::make_pair(100, 200);
    (*windows)->handle(command::ShowStatusBar{std::make_unique<StatusBarState>(state)});
    const FakeDisplay::Window* window = display->find(WindowKind::StatusBar);
    ASSERT_TRUE(window->shown);
    // Copied, because the window's own counter goes on rising with each paint.
    const std::uint64_t presents = window->presents;
    const std::uint32_t x = static_cast<std::uint32_t>(100 - window->at.x + 2);
    const std::uint32_t y = window->picture->height() / 2;
    EXPECT_EQ(window->picture->pixel(x, y), painter::PlainStyle::create(96, false).background.value);
    // Nothing changed: nothing is painted.
    (*windows)->handle_events();
    EXPECT_EQ(window->presents, presents);
    // The new value alone is not a notice; the second flag is what makes the fake display report
    // the change. The state keeps its default appearance, which follows the desktop.
    display->dark = true;
    display->appearance_changed = true;
    (*windows)->handle_events();
    EXPECT_EQ(window->presents, presents + 1);
    EXPECT_EQ(window->picture->pixel(x, y), painter::PlainStyle::create(96, true).background.value);
}

}  // namespace
}  // namespace veltrana::server::ui::status
