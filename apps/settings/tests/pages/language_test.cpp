/*
 * Checks the language page: the helpers that turn a click into a new list of keys or apps, and the
 * messages its controls send. The helper tests need no window, while the fixture tests set the
 * config, build a frame and click. Recorded messages are not applied, so successive clicks in one
 * test all start from the same config.
 */
#include "page_host.hpp"
#include "tessaline-i18n/catalog.hpp"
#include "veltrana-platform/config/apps.hpp"
#include "veltrana-platform/config/file.hpp"
#include "settings/config.hpp"
#include "view/pages/language/page.hpp"

namespace veltrana::settings::view::testing {
namespace {

namespace lp = pages::language;

struct LanguagePage : PageTest {
    platform::config::Config config;
    Notice notice;
    bool system_ctrl_space = false;
    // The page gets a pointer to this state, so the fixture has to own it for as long as frames
    // are built.
    tessaline::text_field::TextFieldState symbols = settings::config::single_line_state("`!?");

    void SetUp() override {
        tessaline::i18n::catalog::set_locale("zh-Hans");
        platform::catalog::set_locale("zh-Hans");
        app->build = [this](ui::FrameScene& f, const Look& look, const Messages& m) {
            return lp::build(f, look, lp::PageState{config, notice, system_ctrl_space, &symbols}, m);
        };
        height = 2500;
    }
};

TEST(LanguageChoices, SwitchKeysAreWrittenInTheirOwnOrder) {
    platform::config::SwitchKeys keys;
    keys.control = true;
    keys.shift = true;
    // The number is a position in the fixed order shift, control, ctrl+alt+space. Control is set
    // first above, yet shift is written first: the result follows that order and not the order of
    // setting.
    EXPECT_EQ(lp::toggled_switch_keys(keys, 2), (std::vector<std::string>{"shift", "control", "ctrl+alt+space"}));
    platform::config::SwitchKeys only;
    only.control = true;
    // Taking out the last key is allowed and gives an empty list.
    EXPECT_TRUE(lp::toggled_switch_keys(only, 1).empty());
}

TEST(LanguageChoices, OnlyInAppsForWriting) {
    const std::vector<std::string> one{"notepad.exe"};
    EXPECT_TRUE(lp::only_in_writing_apps(one));
    EXPECT_EQ(lp::toggled_writing_apps(one), (std::vector<std::string>{"*"}));
    // A "*" anywhere in the list stands for all apps, even with blanks around it and with named
    // apps beside it.
    const std::vector<std::string> every{"notepad.exe", " * "};
    EXPECT_FALSE(lp::only_in_writing_apps(every));
    // Turning the limit back on gives the default list. The "notepad.exe" that stood beside the
    // star is not kept.
    const auto defaults = lp::toggled_writing_apps(every);
    EXPECT_EQ(defaults.size(), 28u);
    EXPECT_EQ(defaults, platform::config::apps::default_english_candidates_on());
    EXPECT_EQ(defaults.front(), "chrome.exe");
    EXPECT_EQ(defaults.back(), "Typora.exe");
}

TEST_F(LanguagePage, EveryControlWritesItsKey) {
    // A list without "*" means the limit is on, so the click on it below has to write [*].
    config.apps.english_candidates_on = {"notepad.exe"};
    config.status_bar.enabled = true;
    frame();
    click(ui::key::derive(0, "general.english_mode"));
    click(ui::key::derive(0, "switch-key", "control"));
    // Shift is the one key on in the default config, so this click empties the list. The control
    // click just before it left no trace.
    click(ui::key::derive(0, "switch-key", "shift"));
    click(ui::key::derive(0, "switch-key-system"));
    click(ui::key::derive(0, "third-input"));
    click(ui::key::derive(0, "english-candidates"));
    click(ui::key::derive(0, "english-only-in-apps"));
    // The 1 is a position among the choices and not a value: it writes false for full-width and
    // true for english-full-width.
    click(ui::key::child_at(ui::key::derive(0, "shift-letter"), 1));
    click(ui::key::child_at(ui::key::derive(0, "full-width"), 1));
    click(ui::key::child_at(ui::key::derive(0, "english-full-width"), 1));
    click(ui::key::derive(0, "general.auto_space"));
    click(ui::key::derive(0, "status_bar.enabled"));
    EXPECT_EQ(app->said, (std::vector<std::string>{
                             "set general.english_mode = false",
                             "set shortcut.switch_mode = [shift,control]",
                             "set shortcut.switch_mode = []",
                             "system ctrl space true",
                             "open menu 12",
                             "set general.english_candidates = false",
                             "set apps.english_candidates_on = [*]",
                             "set general.shift_letter = \"compose\"",
                             "set general.full_width_punctuation = false",
                             "set general.english_full_width_punctuation = true",
                             "set general.auto_space = true",
                             "set status_bar.enabled = false",
                         }));
    shoot("language.png");
}

// With switching off the two mode rows send nothing; the switch keys still work.
TEST_F(LanguagePage, SwitchingOffDisablesTheModeRows) {
    config.general.english_mode = false;
    config.general.english_candidates = false;
    config.status_bar.size = 40;
    notice.set("switch-keys", "系统的 Ctrl+Space 切换没改成");
    frame();
    (void)host.click_element(ui::key::derive(0, "general.default_english"));
    (void)host.click_element(ui::key::derive(0, "general.remember_mode_per_app"));
    (void)host.click_element(ui::key::derive(0, "english-only-in-apps"));
    EXPECT_TRUE(app->said.empty());
    // The mode rows are disabled, but the switch keys still take a click. The new key is added to
    // the default shift.
    click(ui::key::derive(0, "switch-key", "ctrl+alt+space"));
    EXPECT_EQ(app->said, (std::vector<std::string>{"set shortcut.switch_mode = [shift,ctrl+alt+space]"}));
    shoot("language-off.png");
    // The app reads dark when it builds, so the change shows from the next frame on.
    app->dark = true;
    frame();
    shoot("language-dark.png");
}

}  // namespace
}  // namespace veltrana::settings::view::testing
