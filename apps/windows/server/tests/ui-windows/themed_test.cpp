// The windows drawn by the theme renderer: the renderer cell built from the
// appearance settings, the candidate window's themed picture with the
// renderer's hit regions, its placement beside the caret, and the plain
// drawing when no renderer is there.

#include "ui/candidates/candidate_window.hpp"
#include "ui/candidates/click.hpp"
#include "ui/display/fake_display.hpp"
#include "ui/painter/renderer_cell.hpp"
#include "ui/windows.hpp"

#include "tessaline/text/font_library.hpp"

#include <gtest/gtest.h>

namespace veltrana::server::ui {
namespace {

namespace protocol = platform::pipe::protocol;
using display::FakeDisplay;
using display::WindowKind;
using painter::HitTarget;
using painter::RendererCell;

// A cell that finds no user themes; the fonts come from the system.
std::unique_ptr<RendererCell> cell_without_user_themes() {
    return std::make_unique<RendererCell>([] { return std::optional<std::filesystem::path>(); });
}

// One candidate for each text, over a typed preedit of six characters with the cursor at its end.
// The anchor stands for a caret 2 wide whose bottom is at 220, which the placement checks below
// build on.
CandidatesView view_of(std::vector<std::string> texts) {
    CandidatesView v;
    for (auto& text : texts) {
        protocol::Candidate c;
        c.text = std::move(text);
        v.frame.candidates.items.push_back(std::move(c));
    }
    v.frame.preedit.push_back({"ni'hao", protocol::SegmentKind::Typed});
    v.frame.cursor = 6;
    v.frame.page_count = 3;
    v.anchor = ScreenRect{300, 200, 302, 220};
    return v;
}

// Drives all windows through commands, as the server does. ServerWindows owns the display, so the
// raw pointer here is valid only while windows lives.
class ThemedWindows : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tessaline::FontLibrary::load("zh-CN")) GTEST_SKIP() << "no UI font";
        auto fake = std::make_unique<FakeDisplay>();
        display = fake.get();
        EventSinks sinks;
        sinks.candidate_window = [this](CandidateWindowEvent e) { events.push_back(std::move(e)); };
        auto made = ServerWindows::create(std::move(fake), std::move(sinks), cell_without_user_themes());
        ASSERT_TRUE(made);
        windows = std::move(*made);
    }

    void apply(platform::config::CandidateRenderer renderer, std::string font = "") {
        Appearance appearance;
        appearance.renderer = renderer;
        appearance.font = std::move(font);
        windows->handle(command::ApplyAppearance{appearance});
    }

    // The command owns its view, so each show hands over a fresh copy and the caller's view can be
    // used again.
    void show(const CandidatesView& v) { windows->handle(command::ShowCandidates{std::make_unique<CandidatesView>(v)}); }

    FakeDisplay* display = nullptr;
    std::unique_ptr<ServerWindows> windows;
    std::vector<CandidateWindowEvent> events;
};

// Shows three candidates, clicks the second through the display's queue, and checks that picture,
// regions and input area agree on where the content lies.
TEST_F(ThemedWindows, TheThemedPictureCarriesTheRenderersRegionsAndTakesClicks) {
    apply(platform::config::CandidateRenderer::Veltrana);
    ASSERT_NE(windows->renderer().get(), nullptr);
    show(view_of({"你好", "拟好", "泥壕"}));
    auto& window = windows->candidate_window();
    ASSERT_TRUE(window.shown());
    ASSERT_TRUE(window.content());
    const ScreenRect content = *window.content();
    // Below the caret, its left edge at the caret's, never above caret.bottom.
    EXPECT_EQ(content.left, 300);
    EXPECT_GE(content.top, 222);
    // The content starts at 220 + 2 plus the visible shadow above it. That shadow's height belongs
    // to the theme, so a range is checked and not one number.
    EXPECT_LE(content.top, 222 + 40);
    const auto& click = window.click_state();
    EXPECT_EQ(click.origin_x, content.left);
    EXPECT_EQ(click.origin_y, content.top);
    const painter::HitRegion* second = nullptr;
    for (const auto& region : click.regions) {
        // Regions are found by their target and not by their place in the list, so the order in
        // which the renderer emits them does not matter.
        if (region.target == HitTarget{HitTarget::Candidate{1}}) second = &region;
    }
    ASSERT_NE(second, nullptr);
    // Region coordinates start at the content's corner, which click keeps as its origin; the sum
    // is the screen point at the region's centre.
    const auto x = static_cast<std::int32_t>(click.origin_x + second->x + second->width / 2);
    const auto y = static_cast<std::int32_t>(click.origin_y + second->y + second->height / 2);
    const auto id = *display->id_of(WindowKind::Candidates);
    using display::PointerEvent;
    display->pending.push_back(PointerEvent{PointerEvent::Kind::Press, id, PointerEvent::Button::Left, {}, {x, y}});
    windows->handle_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], CandidateWindowEvent(window::Click{hit::Candidate{1}}));

    // The picture's corner lies the content offset up and left of the content.
    const auto* shown = display->find(WindowKind::Candidates);
    ASSERT_TRUE(shown->picture);
    EXPECT_LT(shown->at.x, content.left);
    EXPECT_GT(shown->picture->width(), static_cast<std::uint32_t>(content.right - content.left));
    // Only the content takes the pointer: the shadow lets clicks through.
    ASSERT_TRUE(shown->input_area);
    // The content rectangle is in screen coordinates and the input area in window ones, so the
    // window's position is taken off all four sides.
    EXPECT_EQ(*shown->input_area, (ScreenRect{content.left - shown->at.x, content.top - shown->at.y,
                                              content.right - shown->at.x, content.bottom - shown->at.y}));
}

// The cell counts its font loads. Applying the same font twice loads once, and a different family
// loads again even when nobody has it installed. Choosing the system drawing leaves no renderer,
// and the candidate window then draws plainly.
TEST_F(ThemedWindows, ThePlainDrawingIsChosenAndTheFontLibraryIsKeptWhileTheFontStays) {
    apply(platform::config::CandidateRenderer::Veltrana);
    apply(platform::config::CandidateRenderer::Veltrana);
    EXPECT_EQ(windows->renderer().font_loads(), 1u);
    apply(platform::config::CandidateRenderer::Veltrana, "A family nobody has installed");
    EXPECT_EQ(windows->renderer().font_loads(), 2u);
    EXPECT_NE(windows->renderer().get(), nullptr) << "an unknown family falls back to the UI font";

    apply(platform::config::CandidateRenderer::System);
    EXPECT_EQ(windows->renderer().get(), nullptr);
    show(view_of({"你好"}));
    auto& window = windows->candidate_window();
    ASSERT_TRUE(window.shown());
    EXPECT_FALSE(window.content()) << "a plain show gives the key hint nothing to stand beside";
    const auto* shown = display->find(WindowKind::Candidates);
    const std::int32_t m = painter::plain_margin(96);
    // The plain picture has a margin on its left and top. Taking it off puts the panel itself at
    // 300, 222, straight under the caret, with no extra distance for a shadow.
    EXPECT_EQ(shown->at.x, 300 - m);
    EXPECT_EQ(shown->at.y, 222 - m);
}

// The failed load is counted as a load but leaves no renderer, and a null renderer is what makes
// the windows draw plainly.
TEST(RendererCell, AFontLibraryThatCannotLoadLeavesTheWindowsPlain) {
    RendererCell cell([] { return std::optional<std::filesystem::path>(); },
                      [](const std::string&) -> base::Result<tessaline::FontLibrary, std::string> {
                          return base::err(std::string("no fonts here"));
                      });
    Appearance appearance;
    cell.apply(appearance);
    EXPECT_EQ(cell.get(), nullptr);
    EXPECT_EQ(cell.font_loads(), 1u);
}

// The last two arguments are the shadow above and below. Under the caret the content starts at 220
// + 5 + 2 = 227. With the caret at 700 it would start at 727 and end at 827, past 800, so it goes
// above: 700 - 9 - 2 - 100 = 589.
TEST(CandidatePlacement, ThemedContentKeepsTwoRowsFromTheCaretBesideItsShadow) {
    const ScreenRect work{0, 0, 1000, 800};
    // Below: caret.bottom + visible shadow above + 2.
    EXPECT_EQ(candidates::place_content({100, 200, 102, 220}, work, 300, 100, 5, 9), (display::Point{100, 227}));
    // Near the bottom: above, the shadow below kept off the caret.
    EXPECT_EQ(candidates::place_content({100, 700, 102, 720}, work, 300, 100, 5, 9), (display::Point{100, 589}));
    // Too tall for both sides: work.bottom - H, or work.top when even that does not fit.
    EXPECT_EQ(candidates::place_content({100, 50, 102, 70}, {0, 0, 1000, 160}, 300, 100, 0, 0),
              (display::Point{100, 60}));
    // Neither side has room, and 90 - 100 = -10 lies above the work area, so the top edge is used.
    // With a height of 160 the same step gave 60.
    EXPECT_EQ(candidates::place_content({100, 50, 102, 70}, {0, 0, 1000, 90}, 300, 100, 0, 0), (display::Point{100, 0}));
    // At the right edge, and wider than the work area.
    EXPECT_EQ(candidates::place_content({950, 200, 952, 220}, work, 300, 100, 0, 0), (display::Point{700, 222}));
    // 1000 - 1300 is negative, so the left edge stays at 0; a width of 300 fitted and ended at the
    // right edge, starting at 700.
    EXPECT_EQ(candidates::place_content({950, 200, 952, 220}, work, 1300, 100, 0, 0), (display::Point{0, 222}));
}

// The renderer's targets are shared by several windows, so the candidate window has to translate
// them. Indices and the page direction pass through unchanged, and a menu item gives no hit.
TEST(CandidateRegions, OnlyCandidatesTranslationsAndPageControlsReachTheCandidateWindow) {
    EXPECT_EQ(candidates::candidate_hit(HitTarget{HitTarget::Candidate{2}}), CandidateHit(hit::Candidate{2}));
    EXPECT_EQ(candidates::candidate_hit(HitTarget{HitTarget::Translation{1, 3}}), CandidateHit(hit::Translation{1, 3}));
    EXPECT_EQ(candidates::candidate_hit(HitTarget{HitTarget::Page{-1}}), CandidateHit(hit::Page{-1}));
    EXPECT_EQ(candidates::candidate_hit(HitTarget{HitTarget::MenuItem{0}}), std::nullopt);
}

}  // namespace
}  // namespace veltrana::server::ui
