/*
 * Builds the shortcuts page in a test host and checks the requests it makes for clicks and key
 * presses. The fixture owns the page's inputs, and its build callback reads them afresh for each
 * frame, so a test changes a field, calls frame(), then clicks, presses or takes a picture. One
 * test skips the page and calls the pair-toggling function directly.
 */
#include <optional>

#include "page_host.hpp"
#include "tessaline-i18n/catalog.hpp"
#include "view/pages/shortcuts/page.hpp"

namespace veltrana::settings::view::testing {
namespace {

namespace sc = pages::shortcuts;
namespace cfg = platform::config;

struct ShortcutsPage : PageTest {
    cfg::Config config;
    std::optional<sc::ShortcutSlot> capturing;
    Notice notice;

    void SetUp() override {
        tessaline::i18n::catalog::set_locale("zh-Hans");
        app->build = [this](ui::FrameScene& f, const Look& look, const Messages& m) {
            // PageState is put together again at each build from the fixture's current fields,
            // which is why a changed field shows after the next frame() and not before.
            return sc::build(f, look, sc::PageState{config, capturing, notice}, m);
        };
        height = 3000;
        frame();
    }
};

TEST_F(ShortcutsPage, ControlsAskForTheirWrites) {
    // Child 1 is the second choice, and its click asks for ",.". The expected lines below follow
    // the order of these clicks.
    click(ui::key::child_at(ui::key::derive(0, "page-keys"), 1));
    click(ui::key::derive(0, "extra-page-keys", ",."));
    click(ui::key::derive(0, "toggle-punctuation"));
    click(ui::key::derive_indexed(0, "recorder", 7));
    click(ui::key::derive(0, "reset-shortcuts"));
    EXPECT_EQ(app->said, (std::vector<std::string>{
                             "set general.page_keys = \",.\"",
                             "set shortcut.extra_page_keys = [,.]",
                             "set shortcut.toggle_punctuation = \"ctrl+.\"",
                             "start 7",
                             "reset shortcuts",
                         }));
}

TEST_F(ShortcutsPage, ACapturingRecorderTakesTheNextKey) {
    capturing = sc::ShortcutSlot::TranslateSelection;
    frame();
    click(ui::key::derive_indexed(0, "recorder", 2));  // focuses it; a click while capturing stops
    // Drops the line left by the focusing click, so the comparison below sees the two key presses
    // alone.
    app->said.clear();
    capturing = sc::ShortcutSlot::TranslateSelection;
    frame();
    // The modifier flags don't show in the expected line, because capture_shortcut_key writes the
    // slot and the key's text.
    press(ui::KeyInput{ui::Key::character("k"), false, true, true, true, false});
    press(ui::KeyInput{ui::Key::Escape});
    EXPECT_EQ(app->said, (std::vector<std::string>{"capture 2 k", "stop"}));
}

TEST_F(ShortcutsPage, ExtraPairsAreWrittenInTableOrder) {
    cfg::ExtraPageKeys keys;
    keys.bits = cfg::ExtraPageKeys::brackets | cfg::ExtraPageKeys::minus_equals;
    // Pair 1 is off and gets turned on. It lands between the two that were already on, not at the
    // end.
    EXPECT_EQ(sc::toggled_extra_pairs(keys, 1), (std::vector<std::string>{"[]", ",.", "-="}));
    keys.bits = cfg::ExtraPageKeys::brackets | cfg::ExtraPageKeys::comma_period | cfg::ExtraPageKeys::minus_equals;
    // Pair 0 is on, so toggling removes "[]" and leaves the others in place.
    EXPECT_EQ(sc::toggled_extra_pairs(keys, 0), (std::vector<std::string>{",.", "-="}));
}

TEST_F(ShortcutsPage, Pictures) {
    shoot("shortcuts.png");
    capturing = sc::ShortcutSlot::Predict;
    notice.set(sc::slot_label(sc::ShortcutSlot::Predict), "要修饰键加一个字母或数字");
    config.shortcut.next_word.reset();
    frame();
    shoot("shortcuts-capturing.png");
    app->dark = true;
    tessaline::i18n::catalog::set_locale("en");
    frame();
    shoot("shortcuts-dark-en.png");
    // Puts back the locale that SetUp chose, since it is set through a free function and not held
    // by the fixture.
    tessaline::i18n::catalog::set_locale("zh-Hans");
}

}  // namespace
}  // namespace veltrana::settings::view::testing
