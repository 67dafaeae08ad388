/*
 * Checks the candidate window from its pure helpers up to the whole set of windows, without a real
 * screen. The first tests feed fixed inputs to the functions for labels, annotations, wheel steps,
 * DPI and placement. The fixture then puts a CandidateWindow on a FakeDisplay: a frame is set,
 * show paints and presents it, and pointer events sent to on_event come back through a callback
 * that collects them. The last test drives the same window through ServerWindows commands. Tests
 * that paint need a UI font and skip, or check less, without one.
 */
#include "ui/candidates/candidate_window.hpp"
#include "ui/candidates/click.hpp"
#include "ui/candidates/render_data.hpp"
#include "ui/display/display.hpp"
#include "ui/display/fake_display.hpp"
#include "ui/painter/plain.hpp"
#include "ui/windows.hpp"

#include "tessaline/text/font_library.hpp"

#include <gtest/gtest.h>

namespace veltrana::server::ui {
namespace {

namespace protocol = platform::pipe::protocol;
using candidates::CandidateView;
using display::FakeDisplay;
using display::WindowKind;

protocol::Candidate candidate(std::string text) {
    protocol::Candidate c;
    c.text = std::move(text);
    return c;
}

// The cursor of 6 is the end of the six-byte preedit "ni'hao". The texts are taken by value
// because each is moved into its candidate.
protocol::Frame frame_of(std::vector<std::string> texts) {
    protocol::Frame frame;
    for (auto& text : texts) frame.candidates.items.push_back(candidate(std::move(text)));
    frame.preedit.push_back({"ni'hao", protocol::SegmentKind::Typed});
    frame.cursor = 6;
    return frame;
}

// With 4 columns and highlight 5, the highlighted row is 5 / 4 = 1, which holds items 4 to 7.
// Labels count columns within that row, so item 7 is "4". Item 6 has no text and gets no label,
// yet its number is not passed on to the next one. With columns and highlight left at their
// defaults, the five items are numbered straight through.
TEST(RenderData, GridNumbersOnlyTheHighlightedRow) {
    protocol::Frame frame;
    for (int i = 0; i < 12; ++i) frame.candidates.items.push_back(candidate("c" + std::to_string(i)));
    frame.candidates.items[6].text.clear();
    frame.columns = 4;
    frame.highlight = 5;
    const auto items = candidates::build_candidate_items(frame);
    ASSERT_EQ(items.size(), 12u);
    const std::vector<std::string> expected = {"", "", "", "", "1", "2", "", "4", "", "", "", ""};
    for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].label, expected[i]) << i;

    protocol::Frame list;
    for (int i = 0; i < 5; ++i) list.candidates.items.push_back(candidate("c"));
    std::vector<std::string> labels;
    for (const auto& item : candidates::build_candidate_items(list)) labels.push_back(item.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
}

// The reading and the senses are joined in order with a separator between neighbours and none at
// the ends. The last field of a sense decides between Plain and Fresh. A reading standing alone on
// an English candidate becomes a Reading span instead of a Plain one.
TEST(RenderData, AnnotationSpansFollowTheCandidate) {
    using Kind = candidates::AnnotationSpan::Kind;
    protocol::Candidate c = candidate("你好");
    c.reading = "nǐ hǎo";
    protocol::Translation translation;
    translation.senses.push_back({std::nullopt, "hello", std::nullopt, std::nullopt, false});
    translation.senses.push_back({std::nullopt, "hi", std::nullopt, std::nullopt, true});
    c.translation = translation;
    const auto item = candidates::build_candidate_item(0, c, false, false, false);
    const std::vector<candidates::AnnotationSpan> spans = {
        {"nǐ hǎo", Kind::Plain}, {" · ", Kind::Separator}, {"hello", Kind::Plain}, {" · ", Kind::Separator},
        {"hi", Kind::Fresh}};
    EXPECT_EQ(item.annotation, spans);

    protocol::Candidate english = candidate("hello");
    english.kind = protocol::CandidateKind::English;
    english.reading = "/həˈləʊ/";
    const auto only = candidates::build_candidate_item(0, english, false, false, true);
    EXPECT_EQ(only.annotation, (std::vector<candidates::AnnotationSpan>{{"/həˈləʊ/", Kind::Reading}}));
}

// A page step takes 120 units, and scrolling up (positive) gives a negative step. The remainder is
// passed by reference and carries over between calls: 60 gives no step, and the next 60 completes
// 120 for -1. Division rounds toward zero, so -250 gives 2 steps and leaves -10. A remainder of
// the opposite sign counts against the turn: 80 - 200 = -120, one step.
TEST(Wheel, NotchesBecomePageStepsAndTheRestIsKept) {
    struct Case {
        std::int32_t start;
        std::vector<std::int32_t> deltas;
        std::vector<std::optional<std::int64_t>> steps;
        std::int32_t remainder;
    };
    const std::vector<Case> cases = {
        {0, {60, 60}, {std::nullopt, -1}, 0},
        {0, {200}, {-1}, 80},
        {0, {-250}, {2}, -10},
        {80, {-200}, {1}, 0},
    };
    for (const Case& c : cases) {
        std::int32_t remainder = c.start;
        std::vector<std::optional<std::int64_t>> steps;
        for (std::int32_t delta : c.deltas) steps.push_back(candidates::wheel_step(remainder, delta));
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(remainder, c.remainder);
    }
}

// The page index counts from 0 and the label from 1, and a single page has no label. Timer periods
// are held between 10 and 1000 ms. The scale is DPI over 96 times the percentage: 120 / 96 * 1.5 =
// 1.875. A DPI of 72 still gives 1.0 and not 0.75.
TEST(WorkedExamples, PixelsPagesTimersAndScale) {
    auto red = tessaline::Pixmap::create(1, 1);
    ASSERT_TRUE(red);
    red->set_pixel(0, 0, tessaline::Color::rgba(255, 0, 0, 255).value);
    EXPECT_EQ(display::to_bgra_bytes(*red), (std::vector<std::uint8_t>{0, 0, 255, 255}));

    EXPECT_EQ(candidates::page_label(0, 3), "1/3");
    EXPECT_EQ(candidates::page_label(1, 5), "2/5");
    EXPECT_EQ(candidates::page_label(0, 1), std::nullopt);

    EXPECT_EQ(candidates::timer_period_ms(3), 10);
    EXPECT_EQ(candidates::timer_period_ms(5000), 1000);
    EXPECT_EQ(candidates::timer_period_ms(40), 40);

    EXPECT_FLOAT_EQ(painter::window_scale(120, 150), 1.875f);
    EXPECT_FLOAT_EQ(painter::window_scale(72, 100), 1.0f);
}

// A usable Xft.dpi entry decides, with its fraction dropped: 144.4 gives 144. Otherwise the screen
// size does: 508 mm is 20 inches, so 3840 pixels give 192. The key has to match from the start of
// the line, so NotXft.dpi is passed over. A width of 0 mm gives 96, as there is nothing to divide
// by.
TEST(Display, DpiFromXftOrTheScreenSize) {
    struct Case {
        std::string_view resources;
        std::int32_t pixels, millimetres;
        std::uint32_t dpi;
    };
    const std::vector<Case> cases = {
        {"Xft.antialias:\t1\nXft.dpi:\t120\n", 1920, 508, 120},
        {"Xft.dpi: 144.4\n", 0, 0, 144},
        {"Xft.dpi:\t72\n", 1920, 508, 96},
        {"Xft.dpi:\tlarge\n", 3840, 508, 192},
        {"NotXft.dpi:\t200\n", 1920, 508, 96},
        {"", 1920, 0, 96},
    };
    for (const Case& c : cases) EXPECT_EQ(display::dpi_from(c.resources, c.pixels, c.millimetres), c.dpi) << c.resources;
}

// Below, the panel starts 2 under the caret: 120 + 2 = 122. At caret bottom 770 it would end at
// 872, past 800, so it goes above, at 632. With height 780 neither side fits, and it is pushed up
// to end at the work area's bottom: 800 - 780 = 20. Sideways, 1000 - 200 = 800 keeps the right
// edge inside. A panel of 1200 would start at -200 and is held at 0.
TEST(Placement, BelowTheCaretWhenItFitsElseAbove) {
    const ScreenRect work{0, 0, 1000, 800};
    struct Case {
        const char* name;
        ScreenRect caret;
        std::int32_t w, h;
        display::Point at;
    };
    const std::vector<Case> cases = {
        {"below", {100, 100, 102, 120}, 200, 100, {100, 122}},
        {"above near the bottom", {100, 750, 102, 770}, 200, 100, {100, 750 - 16 - 100 - 2}},
        {"too tall for both", {100, 60, 102, 80}, 200, 780, {100, 20}},
        {"right edge", {950, 100, 952, 120}, 200, 100, {800, 122}},
        {"wider than the work area", {950, 100, 952, 120}, 1200, 100, {0, 122}},
    };
    for (const Case& c : cases) EXPECT_EQ(candidates::place_panel(c.caret, work, c.w, c.h, 16), c.at) << c.name;
}

class CandidateWindowTest : public ::testing::Test {
protected:
    // Without a font the skip leaves SetUp early, and the test body does not run, so tests may use
    // painter and window unchecked.
    void SetUp() override {
        auto library = tessaline::FontLibrary::load("zh-CN");
        if (!library) GTEST_SKIP() << "no UI font: " << library.error().describe();
        painter.emplace(tessaline::Fonts(std::move(*library)));
        auto made = candidates::CandidateWindow::create(display, [this](CandidateWindowEvent e) { events.push_back(e); });
        ASSERT_TRUE(made);
        window = std::move(*made);
    }

    // The anchor is the caret's rectangle. Its left edge 300 and its bottom 220 plus the gap of 2
    // put the panel's corner at (300, 222), the numbers the click test builds on.
    CandidatesView view(std::vector<std::string> texts) {
        CandidatesView v;
        v.frame = frame_of(std::move(texts));
        v.frame.page_count = 3;
        v.anchor = ScreenRect{300, 200, 302, 220};
        return v;
    }

    // Declared before the window so that it is destroyed after it: members go in reverse order,
    // and the window was created on this display.
    FakeDisplay display;
    std::optional<painter::PlainPainter> painter;
    std::unique_ptr<candidates::CandidateWindow> window;
    std::vector<CandidateWindowEvent> events;
};

TEST_F(CandidateWindowTest, ShowsBelowTheCaretAndClicksACandidate) {
    window->set_frame(view({"你好", "拟好", "泥壕"}));
    window->show(std::nullopt, &*painter);
    const auto* shown = display.find(WindowKind::Candidates);
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(shown->shown);
    ASSERT_TRUE(shown->picture);
    // The picture includes a shadow margin around the panel, so the window itself sits that much
    // further left and up than the panel's corner.
    const std::int32_t m = painter::plain_margin(96);
    EXPECT_EQ(shown->at.x, 300 - m);
    EXPECT_EQ(shown->at.y, 222 - m);
    const auto& regions = window->click_state().regions;
    ASSERT_EQ(regions.size(), 3u);
    // A click in the middle of the second row.
    const auto& second = regions[1];
    // Regions are relative to the panel's corner, not to the window with its margin, hence 300 and
    // 222 without m.
    const auto x = static_cast<std::int32_t>(300 + second.x + second.width / 2);
    const auto y = static_cast<std::int32_t>(222 + second.y + second.height / 2);
    const auto id = *display.id_of(WindowKind::Candidates);
    using display::PointerEvent;
    // A left press makes a click, a right release a context menu carrying the screen point, and
    // one notch of -120 a step of one page forward. Row 1 is the second candidate, as indices
    // count from 0.
    window->on_event(PointerEvent{PointerEvent::Kind::Press, id, PointerEvent::Button::Left, {}, {x, y}});
    window->on_event(PointerEvent{PointerEvent::Kind::Release, id, PointerEvent::Button::Right, {}, {x, y}});
    window->on_event(display::WheelEvent{id, -120, {}});
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], CandidateWindowEvent(window::Click{hit::Candidate{1}}));
    EXPECT_EQ(events[1], CandidateWindowEvent(window::ContextMenu{1, x, y}));
    EXPECT_EQ(events[2], CandidateWindowEvent(window::PageStep{1}));

    window->hide();
    EXPECT_FALSE(display.find(WindowKind::Candidates)->shown);
    // The same press that hit a candidate before must add no event once the window is hidden.
    window->on_event(PointerEvent{PointerEvent::Kind::Press, id, PointerEvent::Button::Left, {}, {x, y}});
    EXPECT_EQ(events.size(), 3u);
}

// A refused present must also clear the click regions, or a later press could hit candidates that
// are not on the screen.
TEST_F(CandidateWindowTest, AFailedPresentHidesTheWindow) {
    window->set_frame(view({"你好"}));
    display.refuse_present = true;
    window->show(std::nullopt, &*painter);
    EXPECT_FALSE(window->shown());
    EXPECT_TRUE(window->click_state().regions.empty());
}

TEST_F(CandidateWindowTest, LayoutsMeasureAndEmptyViewsFollowTheStyle) {
    const auto style = painter::PlainStyle::create(96, false);
    CandidateView empty;
    // Even with no candidates the panel keeps a size above zero. The vertical layout is 8 wider
    // than the horizontal one.
    EXPECT_EQ(painter->measure(empty, style), (std::pair<std::int32_t, std::int32_t>{16 + 8, 16}));
    empty.horizontal = true;
    EXPECT_EQ(painter->measure(empty, style), (std::pair<std::int32_t, std::int32_t>{16, 16}));

    // Six candidates in 4 columns make rows of 4 and 2. The long first text must not push a later
    // cell out: all six keep a click region.
    CandidatesView grid = view({"中华人民共和国", "一", "二", "三", "四", "五"});
    grid.frame.layout = platform::config::LayoutMode::Horizontal;
    grid.frame.columns = 4;
    grid.frame.highlight = 0;
    window->set_frame(grid);
    window->show(std::nullopt, &*painter);
    ASSERT_TRUE(window->shown());
    EXPECT_EQ(window->click_state().regions.size(), 6u);
}

TEST(ServerWindows, CommandsReachTheCandidateWindowOverTheUiThread) {
    auto fake = std::make_unique<FakeDisplay>();
    // Ownership moves into ServerWindows, so this plain pointer is for looking at the display's
    // state and is valid while made lives.
    FakeDisplay* display = fake.get();
    auto made = ServerWindows::create(std::move(fake), EventSinks{});
    ASSERT_TRUE(made);
    auto& windows = **made;
    CandidatesView v;
    v.frame = frame_of({"你好"});
    v.anchor = ScreenRect{10, 10, 12, 30};
    windows.handle(command::ShowCandidates{std::make_unique<CandidatesView>(v)});
    // With no font there is nothing to paint with, so only then is the shown state left unchecked.
    // The hide below is checked either way.
    if (tessaline::FontLibrary::load("zh-CN")) {
        EXPECT_TRUE(display->find(WindowKind::Candidates)->shown);
    }
    windows.handle(command::HideCandidates{});
    EXPECT_FALSE(display->find(WindowKind::Candidates)->shown);
    Appearance appearance;
    appearance.theme = "x";
    windows.handle(command::ApplyAppearance{appearance});
    EXPECT_EQ(windows.appearance().theme, "x");

    // A display that will not create the candidate window makes the whole creation fail, instead
    // of leaving a set of windows without it.
    auto refusing = std::make_unique<FakeDisplay>();
    refusing->refuse = WindowKind::Candidates;
    EXPECT_FALSE(ServerWindows::create(std::move(refusing), EventSinks{}));
}

}  // namespace
}  // namespace veltrana::server::ui
