/*
 * Checks the appearance page's clicks, the sizes and texts it computes, and the scaling of its
 * previews. The fixture keeps the themes and the previewer across frames, so thumbnails drawn by
 * the first frame in SetUp can be counted later. The figure and scaling tests call the helpers
 * directly and need no page.
 */
#include "page_host.hpp"
#include "tessaline-i18n/catalog.hpp"
#include "veltrana-platform/config/file.hpp"
#include "view/pages/appearance/page.hpp"

namespace veltrana::settings::view::testing {
namespace {

namespace ap = pages::appearance;
namespace cfg = platform::config;

struct AppearancePage : PageTest {
    cfg::Config config;
    // No user folder is passed, yet the list must not be empty: the first test clicks its last
    // theme.
    render::theme::library::ThemeLibrary themes = render::theme::library::scan_user_themes(std::nullopt);
    // Handed to the page by address, so its cache fills as frames are built.
    previews::Previewer previewer = previews::Previewer::font_library();

    void SetUp() override {
        tessaline::i18n::catalog::set_locale("zh-Hans");
        platform::catalog::set_locale("zh-Hans");
        app->build = [this](ui::FrameScene& f, const Look& look, const Messages& m) {
            // The page column of the fixture: 1640 less the sidebar and the column's padding.
            return ap::build(f, look, ap::PageState{config, false, themes, &previewer, 1064}, m);
        };
        height = 2700;
        frame();
    }
};

TEST_F(AppearancePage, ControlsAskForTheirWrites) {
    ASSERT_FALSE(themes.themes.empty());
    const std::string last = themes.themes.back().id();
    click(ui::key::derive(0, "themes", last));
    click(ui::key::child_at(ui::key::derive(0, "appearance"), 2));
    click(ui::key::derive(0, "reverse-above"));
    click(ui::key::derive(0, "font"));
    EXPECT_EQ(app->said, (std::vector<std::string>{
                             "set general.theme = \"" + last + "\"",
                             "set general.appearance = \"dark\"",
                             "set general.vertical_reverse_above = true",
                             "open menu 0",
                         }));
    // Every theme drew its thumbnail, and the stage its preview.
    EXPECT_GE(previewer.cached(), themes.themes.size() + 1);
}

TEST_F(AppearancePage, SystemDrawingDisablesTheTextControls) {
    // With system drawing chosen, the font control must ignore clicks; the rebuild is needed for
    // the page to notice.
    config.general.renderer = cfg::CandidateRenderer::System;
    frame();
    app->said.clear();
    (void)host.click_element(ui::key::derive(0, "font"));
    EXPECT_TRUE(app->said.empty());
}

TEST(AppearanceFigures, GridSizesAndTexts) {
    EXPECT_EQ(ap::grid_metrics(32 + 143).columns, 1u);
    // Taking 32 from the width leaves 143, but a card never gets narrower than 144, so one column
    // remains. At 532 there are 500 left, room for three such cards but not four.
    EXPECT_FLOAT_EQ(ap::grid_metrics(32 + 143).card_width, 144);
    const auto wide = ap::grid_metrics(1064 / 2.0f);
    EXPECT_EQ(wide.columns, 3u);
    EXPECT_EQ(ap::size_text(13), "13 pt");
    EXPECT_EQ(ap::size_text(12.5f), "12.5 pt");
    cfg::GeneralConfig g;
    const render::Renderer base = render::Renderer::default_theme();
    g.candidate_font_size = -3;
    // A negative size is not used as it stands; the result still has to be positive.
    EXPECT_GT(ap::effective_font_size(g, base, 0), 0);
    g.candidate_font_size = 20;
    EXPECT_FLOAT_EQ(ap::effective_font_size(g, base, 0), 20);
    EXPECT_TRUE(ap::preview_dark(g, true));
    g.appearance = cfg::Appearance::Light;
    // A fixed light appearance overrides the dark flag passed as the second argument.
    EXPECT_FALSE(ap::preview_dark(g, true));
}

TEST(PreviewFit, SnapsDownInTwentieths) {
    // Content that already fits gives no value, so callers must check before dereferencing.
    EXPECT_FALSE(previews::fit_scale(2, 100, 50, 100, 50).has_value());
    // 37 / 100 = 0.37 snaps down to 0.35, the next twentieth below, and multiplies the base scale
    // 2. A ratio of 0.01 would snap to zero, so 0.05 is the floor.
    EXPECT_FLOAT_EQ(*previews::fit_scale(2, 100, 10, 37, 100), 2 * 0.35f);
    EXPECT_FLOAT_EQ(*previews::fit_scale(2, 100, 10, 1, 100), 2 * 0.05f);
}

TEST_F(AppearancePage, Pictures) {
    shoot("appearance.png");
    config.general.appearance = cfg::Appearance::Dark;
    config.general.layout = cfg::LayoutMode::Horizontal;
    // The configuration value does not change app->dark, so the picture sets both.
    app->dark = true;
    frame();
    shoot("appearance-dark-horizontal.png");
}

}  // namespace
}  // namespace veltrana::settings::view::testing
