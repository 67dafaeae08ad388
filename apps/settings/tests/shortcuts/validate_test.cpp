/*
 * Tests the rules by which a recorded key press becomes a shortcut. A KeyInput and a slot go to
 * sc::validate_trigger with the current configuration, and the verdict holds either the text to
 * store or the message to show. Clashes are judged against the other slots in that configuration,
 * so the same press can pass for one slot and fail for another. The remaining tests cover how
 * bindings are displayed, what a reset writes, the hook through which the shell reaches the
 * validation, and the swapping of the two mode keys.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "tessaline-i18n/catalog.hpp"
#include "view/pages/shortcuts/slots.hpp"
#include "view/app_messages.hpp"
#include "view/hooks.hpp"
#include "view/pages/shortcuts/validate.hpp"

namespace sc = veltrana::settings::view::pages::shortcuts;
namespace cfg = veltrana::platform::config;
using tessaline::ui::Key;
using tessaline::ui::KeyInput;
using Slot = sc::ShortcutSlot;

namespace {

// Bit flags, joined with | into the unsigned that press() takes apart again.
enum Mods : unsigned { None = 0, Shift = 1, Alt = 2, Ctrl = 4, Win = 8 };

KeyInput press(Key key, unsigned mods) {
    KeyInput e;
    e.key = std::move(key);
    e.shift = (mods & Shift) != 0;
    e.alt = (mods & Alt) != 0;
    // Ctrl sets both `ctrl` and `command`, while the Win key is `logo`. The stored word "command"
    // stands for Win: Ctrl+Win+C becomes "control+command+c", but Ctrl alone gives just "control".
    e.ctrl = e.command = (mods & Ctrl) != 0;
    e.logo = (mods & Win) != 0;
    return e;
}
KeyInput ch(const char* text, unsigned mods) { return press(Key::character(text), mods); }

// Messages are compared as English text, so each test runs in "en". The catalog's locale is shared
// by the whole process, so it is set back to "zh-Hans" afterwards for the tests that follow.
class Shortcuts : public ::testing::Test {
protected:
    void SetUp() override { tessaline::i18n::catalog::set_locale("en"); }
    void TearDown() override { tessaline::i18n::catalog::set_locale("zh-Hans"); }
};

struct Case {
    const char* name;
    Slot slot;
    KeyInput event;
    bool accepted;
    const char* text;  // stored text or message
};

// A failed ASSERT leaves only this function, skipping the rest of its table while the calling test
// goes on. It also guards the next line, which expects the verdict to be of the kind the case
// names.
void run(const std::vector<Case>& cases, const cfg::Config& config) {
    for (const Case& c : cases) {
        const sc::Verdict v = sc::validate_trigger(c.slot, c.event, config);
        ASSERT_EQ(v.ok(), c.accepted) << c.name << ": " << (v.ok() ? v.value() : v.error());
        EXPECT_EQ(v.ok() ? v.value() : v.error(), c.text) << c.name;
    }
}

// The two translation slots store modifiers only, because the digit picks the candidate. Ctrl+Home
// and Ctrl+Q therefore both give "control", and any digit held with those modifiers belongs to the
// slot: Ctrl+1 is refused for the next word as the first translation, Ctrl+Shift+1 as the second.
TEST_F(Shortcuts, DefaultConfiguration) {
    // The clashes below come from the defaults: Ctrl for the first translation, Ctrl+Shift for the
    // second, Ctrl+V for the next word, Enter for the typed letters, "[" as a page key and ";" as
    // the auxiliary code trigger.
    const cfg::Config config;
    // The order of the checks shows in the messages. Ctrl+V for the clipboard is already the next
    // word's key, yet the answer is that two modifiers are needed, so that rule comes before the
    // clash. For commit keys, Shift is stored with Space and Enter but not with a symbol: Shift
    // with ":" becomes plain ":", since the character already implies it. The auxiliary trigger
    // takes no modifier at all and refuses that same press.
    run({
            {"digit clash", Slot::Translation, ch("5", Ctrl | Shift), false, "Same as “Commit second translation”"},
            {"digit second", Slot::TranslationSecond, ch("5", Ctrl | Shift), true, "control+shift"},
            {"digit any key", Slot::Translation, press(Key::Home, Ctrl), true, "control"},
            {"digit letter", Slot::Translation, ch("q", Ctrl), true, "control"},
            {"digit bare", Slot::Translation, ch("5", None), false, "Hold a modifier"},
            {"period predict", Slot::Predict, ch(".", Ctrl | Alt), true, "control+option+."},
            {"period selection", Slot::TranslateSelection, ch(".", Ctrl | Alt), false,
             "Needs modifiers plus a letter or digit"},
            {"period panel", Slot::TranslatePanel, ch(".", Ctrl | Alt), false, "Needs modifiers plus a letter or digit"},
            {"period single", Slot::SingleChars, ch(".", Ctrl | Alt), false, "Needs modifiers plus a letter or digit"},
            {"upper-case", Slot::TranslateSelection, ch("A", Ctrl | Shift), true, "control+shift+a"},
            {"selection no modifier", Slot::TranslateSelection, ch("a", None), false, "Needs a modifier"},
            {"selection is clipboard", Slot::TranslateSelection, ch("v", Ctrl | Alt), false, "Same as “Open clipboard”"},
            {"clipboard one modifier", Slot::Clipboard, ch("v", Ctrl), false,
             "Hold at least two modifier keys so app shortcuts stay free"},
            {"clipboard two", Slot::Clipboard, ch("v", Ctrl | Alt), true, "control+option+v"},
            {"clipboard period", Slot::Clipboard, ch(".", Ctrl | Alt), true, "control+option+."},
            {"clipboard is selection", Slot::Clipboard, ch("t", Ctrl | Alt), false,
             "Same as “Translate selected text”"},
            {"clipboard win", Slot::Clipboard, ch("c", Ctrl | Win), true, "control+command+c"},
            {"single is next word default", Slot::SingleChars, ch("v", Ctrl), false, "Same as “Next word”"},
            {"next word digit", Slot::NextWord, ch("1", Ctrl), false, "Same as “Commit first translation”"},
            {"next word digit second", Slot::NextWord, ch("1", Ctrl | Shift), false,
             "Same as “Commit second translation”"},
            {"next word ok", Slot::NextWord, ch("n", Ctrl), true, "control+n"},
            {"commit shift space", Slot::CommitCandidate, press(Key::Space, Shift), true, "shift+space"},
            {"commit alt space", Slot::CommitCandidate, press(Key::Space, Alt), false,
             "Only Shift can be added: the input method doesn't receive Ctrl, Alt or Win combinations while composing"},
            {"commit tab", Slot::CommitCandidate, press(Key::Tab, None), false, "Needs Space, Return or a symbol key"},
            {"commit letter", Slot::CommitCandidate, ch("a", None), false,
             "Letters, digits and the apostrophe are for typing and picking, so they can't commit"},
            {"commit page key", Slot::CommitCandidate, ch("[", None), false, "“[” is already a page key"},
            {"commit aux key", Slot::CommitRaw, ch(";", None), false, "“;” is already the auxiliary code trigger"},
            {"commit shifted symbol", Slot::CommitCandidate, ch(":", Shift), true, ":"},
            {"commit clash", Slot::CommitCandidate, press(Key::Enter, None), false, "Same as “Commit typed letters”"},
            {"commit shift enter", Slot::CommitCandidate, press(Key::Enter, Shift), true, "shift+enter"},
            {"commit return raw", Slot::CommitRaw, press(Key::Enter, None), true, "enter"},
            {"commit non-ascii", Slot::CommitRaw, ch("。", None), false,
             "Letters, digits and the apostrophe are for typing and picking, so they can't commit"},
            {"trigger apostrophe", Slot::AuxCodeKey, ch("'", None), false,
             "“'” won't work: letters, digits, the apostrophe and page keys can't be the trigger"},
            {"trigger letter", Slot::AuxCodeKey, ch("q", None), false,
             "“q” won't work: letters, digits, the apostrophe and page keys can't be the trigger"},
            {"trigger needs shift", Slot::AuxCodeKey, ch(":", Shift), false, "Needs a single symbol key without modifiers"},
            {"trigger named", Slot::AuxCodeKey, press(Key::Space, None), false,
             "Needs a single symbol key without modifiers"},
            {"trigger ok", Slot::AuxCodeKey, ch("/", None), true, "/"},
        },
        config);
}

// Changes the settings that claim symbol keys and checks that the commit and trigger slots take
// notice.
TEST_F(Shortcuts, PageKeysAndCommitSymbols) {
    cfg::Config config;
    config.general.page_keys = ",.";
    // "/" is accepted as the trigger under the defaults; once it commits the typed letters, the
    // trigger has to refuse it.
    config.shortcut.commit_raw = cfg::CommitKey::symbol_key(U'/');
    run({
            {"main page key", Slot::AuxCodeKey, ch(",", None), false,
             "“,” won't work: letters, digits, the apostrophe and page keys can't be the trigger"},
            {"trigger is commit key", Slot::AuxCodeKey, ch("/", None), false, "Same as “Commit typed letters”"},
        },
        config);
    config.general.page_keys = "[]";
    // Turns on comma and period as a second pair of page keys beside "[]". The trigger is compared
    // with the main pair only, so "," is accepted there, while a commit key is compared with both
    // pairs and "." is refused.
    config.shortcut.extra_page_keys.bits = cfg::ExtraPageKeys::comma_period;
    run({
            {"extra pair not checked for trigger", Slot::AuxCodeKey, ch(",", None), true, ","},
            {"extra pair checked for commit", Slot::CommitCandidate, ch(".", None), false, "“.” is already a page key"},
        },
        config);
}

// If both translation slots hold the same modifiers, a digit could not tell them apart, so both
// fall back to their defaults. Here each is set to Ctrl, yet Ctrl+Shift+5 still clashes with the
// second translation, and the displayed texts show the defaults as well.
TEST_F(Shortcuts, EqualDigitSetsUseDefaults) {
    cfg::Config config;
    config.shortcut.translation = cfg::ShortcutModifiers{.control = true};
    config.shortcut.translation_second = cfg::ShortcutModifiers{.control = true};
    run({{"defaults", Slot::Translation, ch("5", Ctrl | Shift), false, "Same as “Commit second translation”"}},
        config);
    EXPECT_EQ(sc::binding_text(Slot::Translation, config), "Ctrl + number");
    EXPECT_EQ(sc::binding_text(Slot::TranslationSecond, config), "Ctrl + Shift + number");
}

TEST_F(Shortcuts, BindingTexts) {
    cfg::Config config;
    // An unset shortcut is shown with its default, Ctrl + D, and not as empty.
    config.shortcut.single_chars.reset();
    config.shortcut.commit_candidate = cfg::CommitKey::space(true);
    // The same symbol as the auxiliary trigger, which validation would refuse. binding_text only
    // displays what is configured and does not check for clashes.
    config.shortcut.commit_raw = cfg::CommitKey::symbol_key(U';');
    EXPECT_EQ(sc::binding_text(Slot::SingleChars, config), "Ctrl + D");
    EXPECT_EQ(sc::binding_text(Slot::TranslateSelection, config), "Ctrl + Alt + T");
    EXPECT_EQ(sc::binding_text(Slot::CommitCandidate, config), "Shift + Space");
    EXPECT_EQ(sc::binding_text(Slot::CommitRaw, config), ";");
    EXPECT_EQ(sc::binding_text(Slot::AuxCodeKey, config), ";");
    // The parts appear in a fixed order, Ctrl, Alt, Shift, key, whatever the order of the fields
    // in the configuration.
    EXPECT_EQ(sc::combo_text(cfg::ShortcutKey{'.', {.alt = true, .control = true}}), "Ctrl + Alt + .");
    EXPECT_EQ(sc::combo_text(cfg::ShortcutKey{'1', {.shift = true, .control = true}}), "Ctrl + Shift + 1");
    // The names are looked up on each call, so a change of locale shows at once. Modifier names
    // stay as they are; only words such as those for the number, Space and Enter are translated.
    tessaline::i18n::catalog::set_locale("zh-Hans");
    EXPECT_EQ(sc::binding_text(Slot::TranslationSecond, config), "Ctrl + Shift + 序号");
    EXPECT_EQ(sc::binding_text(Slot::CommitCandidate, cfg::Config{}), "空格");
    EXPECT_EQ(sc::binding_text(Slot::CommitRaw, cfg::Config{}), "回车");
}

// Both the set of keys and their order are fixed by the table, so a new shortcut setting that
// should be reset needs a row here and a new count.
TEST_F(Shortcuts, ResetWritesSeventeenKeysInOrder) {
    const std::vector<sc::ResetWrite> writes = sc::reset_writes();
    // The "[]" for page_keys is a string of two bracket characters, the page keys themselves. The
    // empty list written for extra_page_keys appears as "[list]", so the two cannot be confused.
    const char* const expected[17][3] = {
        {"general", "page_keys", "[]"},
        {"shortcut", "expression", "v"},
        {"shortcut", "question", "u"},
        {"shortcut", "question_mark", "false"},
        {"shortcut", "translation", "control"},
        {"shortcut", "translation_second", "control+shift"},
        {"shortcut", "translate_selection", "control+option+t"},
        {"shortcut", "predict", "control+option+j"},
        {"shortcut", "translate_panel", "control+option+y"},
        {"shortcut", "highlight_keys", "updown"},
        {"shortcut", "extra_page_keys", "[list]"},
        {"shortcut", "toggle_punctuation", ""},
        {"shortcut", "toggle_traditional", ""},
        {"shortcut", "single_chars", "control+d"},
        {"shortcut", "next_word", "control+v"},
        {"shortcut", "commit_candidate", "space"},
        {"shortcut", "commit_raw", "enter"},
    };
    // Stops the test on a wrong count, since the loop indexes `expected` by the number of writes.
    ASSERT_EQ(writes.size(), 17u);
    for (std::size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(writes[i].key.section, expected[i][0]) << i;
        EXPECT_EQ(writes[i].key.key, expected[i][1]) << i;
        // Turns the value, whichever type it holds, into text so that one table can cover strings,
        // booleans and lists. A list that is not empty becomes "?", which no row expects.
        std::string shown;
        if (auto* s = std::get_if<std::string>(&writes[i].value)) shown = *s;
        if (auto* b = std::get_if<bool>(&writes[i].value)) shown = *b ? "true" : "false";
        if (auto* l = std::get_if<std::vector<std::string>>(&writes[i].value)) shown = l->empty() ? "[list]" : "?";
        EXPECT_EQ(shown, expected[i][2]) << i;
    }
    // The texts match what the configuration model itself writes for the defaults.
    const cfg::ShortcutConfig defaults;
    // Ties the literals above to the configuration model, so a changed default there fails here
    // instead of leaving the reset with an old value.
    EXPECT_EQ(sc::combo_config_text(defaults.translate_selection), "control+option+t");
    EXPECT_EQ(sc::commit_key_text(defaults.commit_raw), "enter");
}

// Takes the route the shell uses: the press is first packed by recorded_trigger and then judged
// through the installed hook. The verdicts have to match those of the direct calls above.
TEST_F(Shortcuts, TheShellsHookChecksTheRecordedMessage) {
    veltrana::settings::PageHooks hooks;
    veltrana::settings::view::install_page_hooks(hooks);
    veltrana::settings::App app;
    const auto trigger = veltrana::settings::view::recorded_trigger(ch("5", Ctrl | Shift));
    auto refused = hooks.validate_trigger(app, trigger, Slot::Translation);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Same as “Commit second translation”");
    // The same recorded press is accepted here because a slot does not clash with its own binding.
    auto accepted = hooks.validate_trigger(app, trigger, Slot::TranslationSecond);
    ASSERT_TRUE(accepted.ok());
    EXPECT_EQ(accepted.value(), "control+shift");
    EXPECT_EQ(hooks.slot_title(Slot::Clipboard), "Open clipboard");
}

// The expression and question modes must not share a key. Asking for the other mode's key
// therefore swaps them: with "v" and "u" set, giving "u" to the expression mode first hands "v" to
// the question mode and then writes "u". A key neither mode uses needs a single write.
TEST_F(Shortcuts, ModeKeySwap) {
    const cfg::ModeKeys current{U'v', U'u', false};
    auto swap = sc::mode_key_writes("expression", U'u', current);
    ASSERT_EQ(swap.size(), 2u);
    EXPECT_EQ(swap[0].which, "question");
    EXPECT_EQ(swap[0].key, U'v');
    EXPECT_EQ(swap[1].which, "expression");
    EXPECT_EQ(swap[1].key, U'u');
    auto plain = sc::mode_key_writes("question", U'i', current);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].which, "question");
    EXPECT_EQ(plain[0].key, U'i');
}

}  // namespace
