// The symbol panel's window: what the renderer is handed, where the panel
// opens, and what its clicks, double clicks, caret drags and wheel turns
// send back.

#include "ui/display/fake_display.hpp"
#include "ui/panel/render_view.hpp"
#include "ui/panel/symbol_panel.hpp"
#include "ui/windows.hpp"

#include "veltrana-render/renderer/context.hpp"
#include "veltrana-render/renderer/theme_fonts.hpp"

#include "tessaline/text/font_library.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace veltrana::server::ui::panel {
namespace {

using display::FakeDisplay;
using display::PointerEvent;
using display::WheelEvent;
using display::WindowKind;
using render::renderer::HitRegion;
using render::renderer::PanelHit;
using Kind = SymbolPanelEvent::Kind;

PanelCell cell(std::string text, std::optional<std::string> detail = std::nullopt) {
    return PanelCell{false, std::move(text), platform::CandidateKind::Symbol, std::move(detail)};
}

// Two rows of four cells, the last two of them empty, so that tests can tell an empty cell from a
// missing one. The highlight counts across the rows: 1 is the second cell of the first row.
PanelView symbols_view() {
    PanelView v;
    v.visible_kinds = {2, 3};
    v.tabs = {"常用", "标点", "数学"};
    v.current_tab = 1;
    v.columns = 4;
    v.rows = {{cell("，", "逗号"), cell("。"), cell("、"), cell("；")}, {cell("："), cell("？"), PanelCell{}, PanelCell{}}};
    v.highlighted = 1;
    v.page_label = "1/3";
    return v;
}

// A draft of four characters with the caret after the second and no selection; tests that need a
// selection add it to their own copy.
PanelView translation_view() {
    PanelView v;
    v.visible_kinds = {0, 2, 3};
    v.current_group = 0;
    v.tabs = {"英语", "日语"};
    v.status = "已翻译 · 英语";
    PanelDraftView draft;
    draft.text = "你好世界";
    draft.cursor = 2;
    draft.candidates = {cell("Hello world"), cell("Hi world")};
    v.draft = draft;
    return v;
}

TEST(PanelRenderView, GroupsCellsAndHintLine) {
    const render::renderer::PanelView symbols = render_view(symbols_view());
    // The kinds 2 and 3 become these two names in the order given. The translation view further
    // down adds kind 0 in front, and its name then comes first.
    EXPECT_EQ(symbols.groups, (std::vector<std::string>{"符号", "表情"}));
    EXPECT_EQ(symbols.sections, (std::vector<std::string>{"常用", "标点", "数学"}));
    EXPECT_EQ(symbols.current_section, 1u);
    EXPECT_EQ(symbols.mode, render::renderer::panel_symbol_mode);
    EXPECT_EQ(symbols.hint, "Tab 换组 · [ ] 换类 · 双击或空格上屏");
    EXPECT_EQ(symbols.columns, 4u);
    // The grid's full height, though the page holds two rows.
    EXPECT_EQ(symbols.rows, 6u);
    // The rows are laid end to end with their empty cells kept, 2 * 4 = 8, so an index is row * 4
    // + column. Cell 6 is the third of the second row, which is empty.
    ASSERT_EQ(symbols.cells.size(), 8u);
    ASSERT_TRUE(symbols.cells[0]);
    EXPECT_EQ(symbols.cells[0]->text, "，");
    EXPECT_EQ(symbols.cells[0]->note, std::optional<std::string>("逗号"));
    EXPECT_FALSE(symbols.cells[6]);
    EXPECT_EQ(symbols.selected_cell, 1u);
    EXPECT_EQ(symbols.footer, std::optional<std::string>("1/3"));

    PanelView none = symbols_view();
    none.highlighted.reset();
    // With no highlight the index must lie past the last cell; 0 would mark the first cell as
    // selected.
    EXPECT_GE(render_view(none).selected_cell, 8u);

    const render::renderer::PanelView translation = render_view(translation_view());
    EXPECT_EQ(translation.groups.front(), "翻译");
    EXPECT_EQ(translation.mode, 0u);
    EXPECT_EQ(translation.hint, "Tab 换组 · [ ] 换语言 · 回车上屏");
    EXPECT_EQ(translation.text, "你好世界");
    EXPECT_EQ(translation.caret, 2u);
    EXPECT_EQ(translation.candidates, (std::vector<std::string>{"Hello world", "Hi world"}));
    EXPECT_EQ(translation.status, "已翻译 · 英语");
    PanelView selected = translation_view();
    // A selection turns the mode from 0 to 1, and its two ends are passed on unchanged.
    selected.draft->selection = std::pair<std::size_t, std::size_t>{1, 3};
    const auto with_selection = render_view(selected);
    EXPECT_EQ(with_selection.mode, 1u);
    EXPECT_EQ(with_selection.selection_start, 1u);
    EXPECT_EQ(with_selection.selection_end, 3u);
}

// The event's flag means something different for each target: for a cell it tells a double click,
// for a caret it tells Shift, and for the other targets it stays false. The first case sets both
// inputs on a group to show that neither leaks into its event.
TEST(PanelClicks, EveryTargetMapsToItsEvent) {
    struct Case {
        PanelHit hit;
        bool double_click, shift;
        SymbolPanelEvent event;
    };
    const std::vector<Case> cases = {
        {{PanelHit::Group{2}}, true, true, {Kind::VisibleTab, false, 2}},
        {{PanelHit::Section{1}}, false, false, {Kind::TabClick, false, 1}},
        {{PanelHit::Cell{5}}, false, true, {Kind::CellClick, false, 5}},
        {{PanelHit::Cell{5}}, true, false, {Kind::CellClick, true, 5}},
        {{PanelHit::Caret{3}}, true, true, {Kind::Caret, true, 3}},
        {{PanelHit::Caret{3}}, false, false, {Kind::Caret, false, 3}},
        {{PanelHit::Candidate{1}}, false, false, {Kind::PageCandidate, false, 1}},
        {{PanelHit::Close{}}, false, false, {Kind::Close, false, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(click_event(c.hit, c.double_click, c.shift), c.event);
}

// Shows a real panel on a fake display and collects the events it sends. The callback writes to
// events, so events and display are declared before the panel and outlive it. The helpers hand
// pointer events straight to the panel; they do not pass through the display's queue.
class SymbolPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip or a failed ASSERT in SetUp keeps the test body from running, so the bodies may
        // use the panel without a null check.
        if (!tessaline::FontLibrary::load("zh-CN")) GTEST_SKIP() << "no UI font";
        auto made = SymbolPanel::create(display, [this](SymbolPanelEvent e) { events.push_back(e); });
        ASSERT_TRUE(made);
        panel = std::move(*made);
        id = *display.id_of(WindowKind::SymbolPanel);
    }

    // The first region of a kind of target, as a screen point at its centre.
    template <typename T>
    std::optional<display::Point> centre_of(std::size_t skip = 0) const {
        for (const HitRegion& r : panel->regions()) {
            const auto* p = std::get_if<PanelHit>(&r.target.value);
            if (p == nullptr || !std::holds_alternative<T>(p->value)) continue;
            // The old value is compared, then lowered. With skip 1 the first match sees 1 and is
            // passed over, and the second sees 0 and is returned. The wrap below zero does no harm
            // because the function returns in that same pass.
            if (skip-- > 0) continue;
            // Regions are relative to the content's corner and may have fractions; the centre is
            // rounded down to a whole pixel before the origin is added.
            return display::Point{panel->origin().x + static_cast<std::int32_t>(std::floor(r.x + r.width / 2)),
                                  panel->origin().y + static_cast<std::int32_t>(std::floor(r.y + r.height / 2))};
        }
        return std::nullopt;
    }

    // The time is given by the test, so whether two presses make a double click does not hang on
    // how fast the test runs.
    void press(display::Point at, std::uint32_t time, bool shift = false) {
        PointerEvent e{PointerEvent::Kind::Press, id, PointerEvent::Button::Left, {}, at};
        e.shift = shift;
        e.time = time;
        panel->on_event(e);
    }
    void move(display::Point at) {
        panel->on_event(PointerEvent{PointerEvent::Kind::Motion, id, PointerEvent::Button::None, {}, at});
    }
    void release(display::Point at) {
        panel->on_event(PointerEvent{PointerEvent::Kind::Release, id, PointerEvent::Button::Left, {}, at});
    }

    // The rows of visible drawing above and below the content, as the panel
    // window's renderer makes them.
    std::pair<std::uint32_t, std::uint32_t> shadows(const PanelView& view) {
        // The extents depend on theme, fonts and view, so they are measured from a frame drawn
        // here instead of being written down as numbers. The frame has to be set up as the panel
        // sets up its own, or the expected origins drift apart from the real ones.
        auto text = render::renderer::new_text_context(*tessaline::FontLibrary::load("zh-CN"));
        const render::Renderer renderer = render::Renderer::default_theme();
        render::renderer::load_theme_fonts(text.fonts, renderer);
        auto frame = render::renderer::panel::render_symbol_panel(text, render_view(view), renderer.with_dark(false), 1);
        EXPECT_TRUE(frame);
        // EXPECT does not stop the function, and ASSERT cannot be used in one that returns a
        // value, so an empty frame is turned away here before it is dereferenced.
        if (!frame) return {0, 0};
        return render::renderer::visible_shadow_extents(*frame);
    }

    FakeDisplay display;
    std::vector<SymbolPanelEvent> events;
    std::unique_ptr<SymbolPanel> panel;
    display::WindowId id = 0;
};

TEST_F(SymbolPanelTest, WithoutACaretItOpensBelowThePointerAndStaysWhileOpen) {
    display.pointer = {500, 300};
    panel->show(symbols_view(), std::nullopt);
    ASSERT_TRUE(panel->shown());
    const auto [above, below] = shadows(symbols_view());
    // The content starts 18 below the pointer's 300, moved down further by the shadow above it, so
    // that the visible shadow begins at 318.
    EXPECT_EQ(panel->origin(), (display::Point{500, static_cast<std::int32_t>(318 + above)}));
    EXPECT_GT(panel->width(), 0);
    EXPECT_FALSE(panel->regions().empty());
    const FakeDisplay::Window* window = display.find(WindowKind::SymbolPanel);
    ASSERT_TRUE(window->shown);
    EXPECT_EQ(window->title, "岚栖符号面板");
    // Only the content takes the pointer: the shadow lets clicks through.
    ASSERT_TRUE(window->input_area);
    EXPECT_EQ(window->input_area->right - window->input_area->left, panel->width());
    // The input area is in window coordinates. Its left and top are therefore the margin between
    // the picture's corner and the content's.
    EXPECT_EQ(window->input_area->left, panel->origin().x - window->at.x);
    EXPECT_EQ(window->input_area->top, panel->origin().y - window->at.y);
    // Another tab, the pointer elsewhere: the panel does not move.
    display.pointer = {900, 100};
    PanelView other = symbols_view();
    other.current_tab = 2;
    const display::Point before = panel->origin();
    panel->show(other, std::nullopt);
    EXPECT_EQ(panel->origin(), before);
    // A caret re-places it.
    panel->show(other, ScreenRect{100, 200, 102, 220});
    // Below a caret the gap is 2, not 18: 220 + 2 + the shadow above.
    EXPECT_EQ(panel->origin(), (display::Point{100, static_cast<std::int32_t>(222 + above)}));
    (void)below;
}

TEST_F(SymbolPanelTest, NearTheBottomItOpensAboveTheCaretAndIsKeptInsideTheWorkArea) {
    // The monitor is set before the first show, since placement depends on the work area: at 600
    // high there is no room under a caret that ends at 580.
    display.monitors = {{0, 0, 800, 600}};
    const auto [above, below] = shadows(symbols_view());
    panel->show(symbols_view(), ScreenRect{100, 560, 102, 580});
    ASSERT_TRUE(panel->shown());
    // Opening upward, it is the shadow below the content that faces the caret. It ends 2 above the
    // caret's top at 560, and the panel's height is taken off to get the top edge.
    EXPECT_EQ(panel->origin().y, 560 - panel->height() - static_cast<std::int32_t>(below) - 2);
    (void)above;
    // Past the right edge: the panel ends at the work area's right edge.
    panel->show(symbols_view(), ScreenRect{790, 100, 792, 120});
    EXPECT_EQ(panel->origin().x, 800 - panel->width());
    // Narrower than the panel: its left edge stays at the work area's.
    display.monitors = {{0, 0, 100, 600}};
    panel->show(symbols_view(), ScreenRect{50, 100, 52, 120});
    // Ending at the right edge would put the left one at 100 minus the width, which is negative
    // here, so the left edge wins.
    EXPECT_EQ(panel->origin().x, 0);
}

TEST_F(SymbolPanelTest, ClicksDoubleClicksAndTheCloseButton) {
    panel->show(symbols_view(), ScreenRect{100, 100, 102, 120});
    // Skipping one match gives the second cell, index 1.
    const auto second = centre_of<PanelHit::Cell>(1);
    ASSERT_TRUE(second);
    press(*second, 1000);
    release(*second);
    press(*second, 1200);
    release(*second);
    // A third press begins anew, and one long after is a click of its own.
    press(*second, 1300);
    press(*second, 5000);
    // The press at 1200 pairs with the one at 1000. The press at 1300 is just as close in time,
    // but the pair is used up, so it is a single click. The one at 5000 comes 3700 later and is
    // single too. Releases send nothing.
    EXPECT_EQ(events, (std::vector<SymbolPanelEvent>{{Kind::CellClick, false, 1},
                                                     {Kind::CellClick, true, 1},
                                                     {Kind::CellClick, false, 1},
                                                     {Kind::CellClick, false, 1}}));
    events.clear();
    // Two presses far apart in place are two clicks.
    const auto first = centre_of<PanelHit::Cell>(0);
    press(*first, 6000);
    // Only 100 after the last press, yet on another cell, so place counts as well as time.
    press(*second, 6100);
    EXPECT_EQ(events, (std::vector<SymbolPanelEvent>{{Kind::CellClick, false, 0}, {Kind::CellClick, false, 1}}));
    events.clear();
    const auto group = centre_of<PanelHit::Group>(1);
    ASSERT_TRUE(group);
    // The remaining presses are 3000 apart, so that none can pair with the one before it.
    press(*group, 9000);
    const auto close = centre_of<PanelHit::Close>();
    ASSERT_TRUE(close);
    press(*close, 12000);
    // A spot of the content without a region, and the shadow margin.
    press({panel->origin().x + 1, panel->origin().y + panel->height() - 1}, 15000);
    press({panel->origin().x - 3, panel->origin().y - 3}, 18000);
    // The group's number is its place in the visible list, not its kind: the second group here is
    // kind 3, and the event carries 1. The last two presses hit no region and send nothing.
    EXPECT_EQ(events, (std::vector<SymbolPanelEvent>{{Kind::VisibleTab, false, 1}, {Kind::Close, false, 0}}));
}

// Wheel movement is summed until it makes a whole notch of 120, and each notch is one row. Turning
// by a positive amount scrolls by a negative number of rows: 60 + 60 gives -1, and -240 gives 2.
TEST_F(SymbolPanelTest, WheelNotchesScrollRows) {
    panel->show(symbols_view(), ScreenRect{100, 100, 102, 120});
    panel->on_event(WheelEvent{id, 60, {}});
    EXPECT_TRUE(events.empty());
    panel->on_event(WheelEvent{id, 60, {}});
    panel->on_event(WheelEvent{id, -240, {}});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, Kind::Scroll);
    EXPECT_EQ(events[0].signed_number(), -1);
    EXPECT_EQ(events[1].signed_number(), 2);
    // Hidden, the remainder is gone and nothing more is sent.
    panel->on_event(WheelEvent{id, 60, {}});
    panel->hide();
    panel->show(symbols_view(), ScreenRect{100, 100, 102, 120});
    panel->on_event(WheelEvent{id, 60, {}});
    // Had the 60 from before the hide been kept, this one would have completed a notch and sent a
    // third event.
    EXPECT_EQ(events.size(), 2u);
}

// The press places the caret and starts a drag, and each new caret position under the pointer then
// sends one event. The pointer is grabbed from the press to the release, and the flag tells the
// receiver to extend the selection.
TEST_F(SymbolPanelTest, ADragAcrossTheDraftMovesTheCaretWithTheSelection) {
    panel->show(translation_view(), ScreenRect{100, 100, 102, 120});
    ASSERT_TRUE(panel->shown());
    // The centres of caret regions of four different positions.
    std::vector<display::Point> carets;
    std::vector<std::uint64_t> positions;
    for (const HitRegion& r : panel->regions()) {
        const auto* p = std::get_if<PanelHit>(&r.target.value);
        const auto* caret = p != nullptr ? std::get_if<PanelHit::Caret>(&p->value) : nullptr;
        // Several regions may stand for the same position. Just the first of each is kept, because
        // a move between two of the same position would send no event and upset the count below.
        if (caret == nullptr || std::find(positions.begin(), positions.end(), caret->position) != positions.end()) continue;
        positions.push_back(caret->position);
        carets.push_back({panel->origin().x + static_cast<std::int32_t>(std::floor(r.x + r.width / 2)),
                          panel->origin().y + static_cast<std::int32_t>(std::floor(r.y + r.height / 2))});
    }
    ASSERT_GE(carets.size(), 4u);
    press(carets[0], 100, true);
    EXPECT_TRUE(panel->dragging());
    EXPECT_EQ(display.grabbed, std::optional<display::WindowId>(id));
    move({carets[0].x + 1, carets[0].y});
    move(carets[1]);
    move(carets[2]);
    move(carets[3]);
    release(carets[3]);
    EXPECT_FALSE(panel->dragging());
    EXPECT_FALSE(display.grabbed);
    // One event comes from the press and three from the moves to new positions. The move by a
    // single pixel and the release add none.
    ASSERT_EQ(events.size(), 4u);
    for (const SymbolPanelEvent& e : events) {
        EXPECT_EQ(e.kind, Kind::Caret);
        EXPECT_TRUE(e.flag);
    }
    EXPECT_NE(events[1].number, events[0].number);
    // Without Shift the press itself does not extend.
    events.clear();
    press(carets[1], 5000);
    release(carets[1]);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FALSE(events[0].flag);
    // The candidate row under the draft.
    events.clear();
    // The second candidate under the draft, so its number is 1.
    const auto candidate = centre_of<PanelHit::Candidate>(1);
    ASSERT_TRUE(candidate);
    press(*candidate, 9000);
    EXPECT_EQ(events, (std::vector<SymbolPanelEvent>{{Kind::PageCandidate, false, 1}}));
}

// A failing loader does not make create fail; the panel is made but stays disabled. Two shows
// cause one load between them, so the failure is remembered and not tried again, and nothing is
// ever painted.
TEST(SymbolPanelFonts, AFontLibraryThatFailsSwitchesThePanelOffForGood) {
    FakeDisplay display;
    int loads = 0;
    auto made = SymbolPanel::create(display, {}, nullptr, [&]() -> base::Result<tessaline::FontLibrary, std::string> {
        ++loads;
        return base::err(std::string("no fonts"));
    });
    ASSERT_TRUE(made);
    (*made)->show(symbols_view(), ScreenRect{100, 100, 102, 120});
    (*made)->show(symbols_view(), ScreenRect{100, 100, 102, 120});
    EXPECT_TRUE((*made)->disabled());
    EXPECT_FALSE((*made)->shown());
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(display.find(WindowKind::SymbolPanel)->presents, 0u);
}

// Runs the panel the way the server does, with commands going in through ServerWindows and events
// coming out through its sink.
TEST(SymbolPanelCommands, TheUiThreadsCommandsOpenAndCloseIt) {
    if (!tessaline::FontLibrary::load("zh-CN")) GTEST_SKIP() << "no UI font";
    auto fake = std::make_unique<FakeDisplay>();
    // ServerWindows takes ownership of the display, so this pointer is good just as long as
    // windows lives.
    FakeDisplay* display = fake.get();
    std::vector<SymbolPanelEvent> events;
    EventSinks sinks;
    sinks.symbol_panel = [&](SymbolPanelEvent e) { events.push_back(e); };
    auto windows = ServerWindows::create(std::move(fake), std::move(sinks),
                                         std::make_unique<painter::RendererCell>(
                                             [] { return std::optional<std::filesystem::path>(); }));
    ASSERT_TRUE(windows);
    ASSERT_NE((*windows)->symbol_panel(), nullptr);
    (*windows)->handle(command::ShowSymbolPanel{std::make_unique<PanelView>(symbols_view()), ScreenRect{10, 10, 12, 30}});
    EXPECT_TRUE(display->find(WindowKind::SymbolPanel)->shown);
    // A click on it reaches the sink through the display's events.
    SymbolPanel& panel = *(*windows)->symbol_panel();
    // Finds the close button's region. The result points into the panel's own list, so it is used
    // before another show could replace that list.
    const auto* close = [&]() -> const HitRegion* {
        for (const HitRegion& r : panel.regions())
            if (const auto* p = std::get_if<PanelHit>(&r.target.value); p && std::holds_alternative<PanelHit::Close>(p->value))
                return &r;
        return nullptr;
    }();
    ASSERT_NE(close, nullptr);
    // The event waits in the fake display's queue until handle_events takes it out and routes it
    // to the window by its id.
    display->pending.push_back(PointerEvent{
        PointerEvent::Kind::Press, panel.id(), PointerEvent::Button::Left, {},
        {panel.origin().x + static_cast<std::int32_t>(close->x + close->width / 2),
         panel.origin().y + static_cast<std::int32_t>(close->y + close->height / 2)}});
    (*windows)->handle_events();
    EXPECT_EQ(events, (std::vector<SymbolPanelEvent>{{Kind::Close, false, 0}}));
    (*windows)->handle(command::HideSymbolPanel{});
    EXPECT_FALSE(display->find(WindowKind::SymbolPanel)->shown);
}

}  // namespace
}  // namespace veltrana::server::ui::panel
