/*
 * Checks the candidates page: its labels, the order of its rows, the limits of its steppers and
 * the setting each control writes. Clicks are recorded as text and never change the configuration,
 * so a test sets each value by hand and calls frame() before clicking. Clicks expected to do
 * nothing go straight to the host with their result ignored, and the record is then checked for
 * silence.
 */
#include "page_host.hpp"
#include "tessaline-i18n/catalog.hpp"
#include "tessaline/interact/interaction.hpp"
#include "veltrana-platform/config/file.hpp"
#include "view/choice_menus.hpp"
#include "view/pages/candidates/page.hpp"

namespace veltrana::settings::view::testing {
namespace {

namespace cp = pages::candidates;
using core::Language;

struct CandidatesPage : PageTest {
    platform::config::Config config;
    // Only English counts as installed, so any other supported learning language makes the page
    // offer a download.
    std::vector<Language> glossaries{Language::English};

    void SetUp() override {
        tessaline::i18n::catalog::set_locale("zh-Hans");
        platform::catalog::set_locale("zh-Hans");
        app->build = [this](ui::FrameScene& f, const Look& look, const Messages& m) {
            return cp::build(f, look, cp::PageState{config, glossaries}, m);
        };
        height = 2600;
    }
    // Looks at the page as last built; call frame() after a change of state.
    bool present(ui::WidgetKey key) { return host.interaction().find_entry(key) != nullptr; }
};

TEST(CandidatesTexts, LabelsAndTheMissingGlossary) {
    platform::catalog::set_locale("en");
    EXPECT_EQ(menus::count_label(0), "Hidden");
    EXPECT_EQ(menus::count_label(2), "Up to 2");
    EXPECT_EQ(menus::translation_label("fr"), "fr");
    const std::vector<Language> english{Language::English};
    // A language is reported only when it is supported and not installed. "fr" gives nothing
    // because it is unsupported, "off" is matched in any case, "jp" stands for Japanese, and
    // spaces around " de " are ignored.
    const struct {
        const char* stored;
        std::optional<Language> missing;
    } cases[] = {{"Off", std::nullopt}, {"off", std::nullopt}, {"fr", std::nullopt}, {"en", std::nullopt},
                 {"ja", Language::Japanese}, {"jp", Language::Japanese}, {" de ", Language::German}};
    for (const auto& c : cases) EXPECT_EQ(cp::missing_glossary(c.stored, english), c.missing) << c.stored;
    platform::catalog::set_locale("zh-Hans");
}

// The display card lists the numpad row second and the tones row last.
TEST(CandidatesOrder, DisplayRowsInTheirOrder) {
    tessaline::i18n::catalog::set_locale("en");
    platform::config::Config config;
    // The page is built straight into a scene here, without a host, because only the order of its
    // named elements matters.
    RecordingMessages messages;
    const ui::Interaction interaction;
    ui::FrameScene f(interaction);
    ASSERT_TRUE(cp::build(f, Look::make(false, 1), cp::PageState{config, {}}, messages).ok());
    std::vector<std::string> titles;
    for (const auto& e : f.named_elements) titles.push_back(e.id);
    // Guards the range below, which would run past the end if there were fewer than nine names.
    ASSERT_GE(titles.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(titles.begin(), titles.begin() + 9),
              (std::vector<std::string>{"Candidates per page", "Numpad digits", "Translation", "Output characters",
                                        "Show part of speech", "Show IPA for English candidates",
                                        "Show tones in the pinyin line", "Display", "Emoji"}));
    tessaline::i18n::catalog::set_locale("zh-Hans");
}

TEST_F(CandidatesPage, StepperBoundsAndTheirWrites) {
    // Stepper buttons have nested keys: the stepper's id first, then "decrease" or "increase".
    const auto minus = [](const char* id) { return ui::key::derive(ui::key::derive(0, id), "decrease"); };
    const auto plus = [](const char* id) { return ui::key::derive(ui::key::derive(0, id), "increase"); };
    // Below the range on purpose. The value is first clamped to 1, so decreasing does nothing and
    // increasing writes 2.
    config.general.page_size = 0;
    frame();
    (void)host.click_element(minus("page-size"));
    EXPECT_TRUE(app->said.empty());
    click(plus("page-size"));
    // Above the range: 12 is clamped to 9, so increasing does nothing and decreasing writes 8.
    config.general.page_size = 12;
    frame();
    (void)host.click_element(plus("page-size"));
    click(minus("page-size"));
    (void)host.click_element(plus("english-max"));
    (void)host.click_element(minus("english-min-position"));
    click(minus("english-max"));
    click(plus("english-min-position"));
    // The two English steppers start from their defaults, which already sit at a limit: the
    // maximum goes from 4 down to 3, and the position from 1 up to 2. Only the opposite button
    // writes in each case.
    EXPECT_EQ(app->said, (std::vector<std::string>{"set general.page_size = 2", "set general.page_size = 8",
                                                    "set general.english_max_in_chinese = 3",
                                                    "set general.english_min_position = 2"}));
}

TEST_F(CandidatesPage, EveryControlWritesItsKey) {
    // Japanese is supported but absent from the fixture's glossaries, so the download button
    // appears.
    config.general.learning_language = "ja";
    frame();
    EXPECT_TRUE(present(ui::key::derive(0, "glossary-download")));
    // The button downloads nothing itself; it leads to another page, recorded as "select page 6".
    click(ui::key::derive(0, "glossary-download"));
    click(ui::key::child_at(ui::key::derive(0, "numpad-digit"), 1));
    click(ui::key::derive(0, "learning-language"));
    click(ui::key::derive(0, "traditional"));
    click(ui::key::derive(0, "emoji"));
    click(ui::key::derive(0, "kaomoji"));
    click(ui::key::derive(0, "symbols"));
    click(ui::key::derive(0, "general.translation_pos"));
    click(ui::key::derive(0, "model.enabled"));
    click(ui::key::derive(0, "general.chinese_first"));
    // The choice rows only open their menus, each with its own number, while the switches write
    // their setting at once.
    EXPECT_EQ(app->said, (std::vector<std::string>{
                             "select page 6", "set general.numpad_digit = \"direct\"", "open menu 4", "open menu 5",
                             "open menu 6", "open menu 7", "open menu 8", "set general.translation_pos = false",
                             "set model.enabled = true", "set general.chinese_first = true"}));
    shoot("candidates.png");
}

TEST_F(CandidatesPage, OffAndUnknownLanguagesAndEnglishOff) {
    config.general.learning_language = "Off";
    // Turns off the controls that depend on English candidates, just as "Off" above disables the
    // translation switch.
    config.general.english_in_chinese = false;
    frame();
    EXPECT_FALSE(present(ui::key::derive(0, "glossary-download")));
    (void)host.click_element(ui::key::derive(0, "general.translation_pos"));
    (void)host.click_element(ui::key::derive(ui::key::derive(0, "english-max"), "decrease"));
    (void)host.click_element(ui::key::derive(0, "general.chinese_first"));
    // One check covers all three clicks, so a request from any of them fails it.
    EXPECT_TRUE(app->said.empty());
    shoot("candidates-off.png");
    // An unsupported code offers no download either, in line with missing_glossary returning
    // nothing for "fr".
    config.general.learning_language = "fr";
    frame();
    EXPECT_FALSE(present(ui::key::derive(0, "glossary-download")));
}

}  // namespace
}  // namespace veltrana::settings::view::testing
