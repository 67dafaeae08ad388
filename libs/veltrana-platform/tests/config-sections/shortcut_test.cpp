// [shortcut]: defaults, every key, the switch_mode forms, the key texts and
// the flattened ModeKeys.
#include <gtest/gtest.h>

#include "support.hpp"
#include "veltrana-platform/config/shortcut.hpp"

namespace config = veltrana::platform::config;
using config::CommitKey;
using config::ShortcutKey;
using config::ShortcutModifiers;
using config::SwitchKeys;
using config_sections_test::Doc;
using config_sections_test::outcome;

namespace {

// Reads a [shortcut] table that is expected to be valid. A failure is recorded and a default
// config returned, so a test that compares with defaults relies on the EXPECT here to notice a
// refused body.
config::ShortcutConfig read_ok(const std::string& body) {
    Doc d(body);
    auto r = config::shortcut::reader_table(d.node());
    EXPECT_TRUE(r.ok()) << body << "\n" << (r ? "" : r.error().render(d.text));
    return r ? *r : config::ShortcutConfig{};
}

// The error line for a body that should be refused. If the reader accepts it, the result is "ok",
// which then differs from the expected message.
std::string failure(const std::string& body) {
    Doc d(body);
    return outcome(config::shortcut::reader_table(d.node()));
}

// The defaults are spelled out on a record built without a document, and then both an empty table
// and one with unknown keys must read as equal to it.
TEST(ShortcutSection, DefaultsWhenEmptyOrOnlyUnknownKeys) {
    const config::ShortcutConfig d;
    EXPECT_EQ(d.switch_mode, (SwitchKeys{.shift = true}));
    EXPECT_EQ(d.highlight_keys, config::HighlightKeys::UpDown);
    EXPECT_FALSE(d.toggle_punctuation.has_value());
    EXPECT_EQ(d.extra_page_keys.bits, 0);
    EXPECT_EQ(d.translation, (ShortcutModifiers{.control = true}));
    EXPECT_EQ(d.translation_second, (ShortcutModifiers{.shift = true, .control = true}));
    // display_text writes the alt modifier as "option" and ctrl as "control", whichever spelling
    // was read.
    EXPECT_EQ(d.translate_selection.display_text(), "control+option+t");
    EXPECT_EQ(d.predict.display_text(), "control+option+j");
    EXPECT_EQ(d.translate_panel.display_text(), "control+option+y");
    EXPECT_EQ(d.clipboard.display_text(), "control+option+v");
    EXPECT_FALSE(d.toggle_traditional.has_value());
    // single_chars and next_word are optional but set by default, so the arrow is valid here;
    // toggle_traditional above is optional and empty.
    EXPECT_EQ(d.single_chars->display_text(), "control+d");
    EXPECT_EQ(d.next_word->display_text(), "control+v");
    EXPECT_EQ(d.commit_candidate, CommitKey::space());
    EXPECT_EQ(d.commit_raw, CommitKey::enter());
    EXPECT_EQ(d.mode_keys, (config::ModeKeys{U'v', U'u', false}));

    EXPECT_EQ(read_ok("{}"), d);
    // `Predict` differs from `predict` in case and is skipped. Under the lower-case name the
    // number 1 would be a type error.
    EXPECT_EQ(read_ok("{ Predict = 1, colour = { x = [1, 2] } }"), d);
}

// The raw string has to start with "[s]" straight after the parenthesis: Doc looks for the header
// at position 0, and a leading newline would make it put "s = " in front of the text.
TEST(ShortcutSection, EveryKeyIsRead) {
    auto s = read_ok(R"([s]
switch_mode = ["control", "ctrl+alt+space"]
highlight_keys = "leftright"
extra_candidate_navigation = true
toggle_punctuation = "ctrl+."
extra_page_keys = ["-=", "[]"]
translation = "alt"
translation_second = "shift+alt"
enter_translation = true
translate_selection = "Control+Option+T"
predict = "ctrl + alt + p"
translate_panel = "cmd+1"
clipboard = "ctrl+shift+v"
toggle_traditional = "ctrl+shift+f"
single_chars = ""
next_word = "  "
commit_candidate = "Shift+Space"
commit_raw = ";"
expression = "i"
question = "x"
question_mark = true
)");
    // The list entries are combined into one set of switches. "ctrl+alt+space" is a choice of its
    // own and does not set `control`.
    EXPECT_EQ(s.switch_mode, (SwitchKeys{.control = true, .ctrl_alt_space = true}));
    EXPECT_EQ(s.highlight_keys, config::HighlightKeys::LeftRight);
    EXPECT_TRUE(s.extra_candidate_navigation);
    EXPECT_EQ(s.toggle_punctuation, (ShortcutKey{'.', {.control = true}}));
    // A page key pair sets one bit, so two pairs in the list are joined with a bitwise or.
    EXPECT_EQ(s.extra_page_keys.bits, config::ExtraPageKeys::minus_equals | config::ExtraPageKeys::brackets);
    EXPECT_EQ(s.translation, (ShortcutModifiers{.alt = true}));
    // The text says "shift+alt", but the order of modifiers does not matter. The initialiser puts
    // alt first because designated initialisers must follow the order of declaration.
    EXPECT_EQ(s.translation_second, (ShortcutModifiers{.alt = true, .shift = true}));
    EXPECT_TRUE(s.enter_translation);
    // "Option" is read as alt, and the letter is stored in lower case, so "Control+Option+T"
    // equals a key with 't'.
    EXPECT_EQ(s.translate_selection, (ShortcutKey{'t', {.alt = true, .control = true}}));
    EXPECT_EQ(s.predict, (ShortcutKey{'p', {.alt = true, .control = true}}));
    EXPECT_EQ(s.translate_panel, (ShortcutKey{'1', {.command = true}}));
    EXPECT_EQ(s.clipboard.display_text(), "control+shift+v");
    EXPECT_EQ(s.toggle_traditional->display_text(), "control+shift+f");
    EXPECT_FALSE(s.single_chars.has_value());  // blank switches it off
    EXPECT_FALSE(s.next_word.has_value());
    // The argument of CommitKey::space is the shift state, so "Shift+Space" is a different key
    // from plain space.
    EXPECT_EQ(s.commit_candidate, CommitKey::space(true));
    EXPECT_EQ(s.commit_raw, CommitKey::symbol_key(U';'));
    EXPECT_EQ(s.mode_keys, (config::ModeKeys{U'i', U'x', true}));
}

// switch_mode takes a string or a list. The words for "off" give an empty set, as does an empty
// list, and a repeated entry changes nothing. Note that 'control+space' yields ctrl_alt_space and
// not `control`.
TEST(ShortcutSection, SwitchModeForms) {
    const std::pair<const char*, SwitchKeys> cases[] = {
        {"[]", {}},
        {"'off'", {}},
        {"'disabled'", {}},
        {"'none'", {}},
        {"'shift'", {.shift = true}},
        {"['shift']", {.shift = true}},
        {"['shift', 'shift', 'ctrl']", {.shift = true, .control = true}},
        {"'control+space'", {.ctrl_alt_space = true}},
    };
    for (const auto& [value, want] : cases) {
        EXPECT_EQ(read_ok(std::string("{ switch_mode = ") + value + " }").switch_mode, want) << value;
    }
}

// The words for "off" are valid only as a bare string in lower case: 'Off' and ['off'] are both
// refused. A blank text is an error for `clipboard`, which must have a key, while optional keys
// such as `toggle_punctuation` take it as switched off. 'ctrl+alt+' fails on its key because
// nothing follows the last plus sign.
TEST(ShortcutSection, RefusedValuesNameTheirKey) {
    const std::pair<const char*, const char*> cases[] = {
        {"{ switch_mode = 'Off' }", "switch_mode: 未知的中英切换键「Off」"},
        {"{ switch_mode = ['off'] }", "switch_mode: 未知的中英切换键「off」"},
        {"{ switch_mode = ['Shift'] }", "switch_mode: 未知的中英切换键「Shift」"},
        {"{ switch_mode = '' }", "switch_mode: 未知的中英切换键「」"},
        {"{ switch_mode = 1 }", "switch_mode: invalid type: integer `1`, expected 切换键列表，如 [\"shift\", \"control\"]"},
        {"{ switch_mode = [1] }", "switch_mode: invalid type: integer `1`, expected a string"},
        {"{ highlight_keys = 'UpDown' }", "highlight_keys: unknown variant `UpDown`, expected `updown` or `leftright`"},
        {"{ extra_candidate_navigation = 1 }",
         "extra_candidate_navigation: invalid type: integer `1`, expected a boolean"},
        {"{ extra_page_keys = ['[]', 'ab'] }", "extra_page_keys: unknown page key pair: \"ab\""},
        {"{ extra_page_keys = ['[ ]'] }", "extra_page_keys: unknown page key pair: \"[ ]\""},
        {"{ extra_page_keys = '[]' }", "extra_page_keys: invalid type: string \"[]\", expected a sequence"},
        {"{ extra_page_keys = [1] }", "extra_page_keys: invalid type: integer `1`, expected a string"},
        {"{ clipboard = '' }", "clipboard: expected modifiers+key, got \"\""},
        {"{ clipboard = 'v' }", "clipboard: expected modifiers+key, got \"v\""},
        {"{ clipboard = 'ctrl+alt+' }", "clipboard: key must be a single character: \"\""},
        {"{ predict = 'ctrl+alt+#' }", "predict: key must be a letter, digit or period: '#'"},
        {"{ predict = 'ctrl+f1' }", "predict: key must be a single character: \"f1\""},
        {"{ predict = 1 }", "predict: invalid type: integer `1`, expected a string"},
        {"{ toggle_punctuation = 'meta+t' }", "toggle_punctuation: unknown modifier: meta"},
        {"{ translation = 'ctrl+meta' }", "translation: unknown modifier: meta"},
        {"{ translation = '+' }", "translation: no modifier given"},
        {"{ translation_second = '' }", "translation_second: no modifier given"},
        {"{ commit_raw = 'shift+;' }",
         "commit_raw: expected space, enter (optionally shift+) or one symbol key, got \"shift+;\""},
        {"{ commit_candidate = 'a' }",
         "commit_candidate: expected space, enter (optionally shift+) or one symbol key, got \"a\""},
        {"{ commit_candidate = \"'\" }",
         "commit_candidate: expected space, enter (optionally shift+) or one symbol key, got \"'\""},
        // The message quotes the text as written, blanks included.
        {"{ commit_candidate = ' 1 ' }",
         "commit_candidate: expected space, enter (optionally shift+) or one symbol key, got \" 1 \""},
        {"{ expression = 'vv' }", "expression: invalid value: string \"vv\", expected a character"},
        {"{ expression = '' }", "expression: invalid value: string \"\", expected a character"},
        {"{ question = 1 }", "question: invalid type: integer `1`, expected a character"},
        {"{ question_mark = 'yes' }", "question_mark: invalid type: string \"yes\", expected a boolean"},
        {"{ unknown = 99999999999999999999999 }", "unknown: integer number overflowed"},
        // ModeKeys are read after every other key.
        {"{ expression = 'vv', translation = '' }", "translation: no modifier given"},
        // Not a table: no positional form for [shortcut].
        {"[['shift']]", ": invalid type: sequence, expected struct ShortcutConfig"},
        {"'x'", ": invalid type: string \"x\", expected struct ShortcutConfig"},
        {"1979-05-27", ": invalid type: datetime, expected struct ShortcutConfig"},
    };
    for (const auto& [body, want] : cases) EXPECT_EQ(failure(body), want) << body;
}

// Blanks are dropped around the whole text and around the plus signs, so "ctrl + alt + t" and
// "ctrl+alt+t" give the same key.
TEST(ShortcutSection, KeyTextsTolerateBlanks) {
    const std::pair<const char*, const char*> cases[] = {
        {"ctrl + alt + t", "control+option+t"},
        {"  ctrl+alt+t  ", "control+option+t"},
        {"ctrl +t", "control+t"},
    };
    for (const auto& [text, want] : cases) {
        auto s = read_ok(std::string("{ predict = '") + text + "' }");
        EXPECT_EQ(s.predict.display_text(), want) << text;
    }
    // The Mac symbols for command and shift are accepted as modifiers, and the capital V is stored
    // as 'v'.
    EXPECT_EQ(read_ok("{ predict = '⌘+⇧+V' }").predict, (ShortcutKey{'v', {.shift = true, .command = true}}));

    EXPECT_EQ(read_ok("{ commit_raw = ' shift+return ' }").commit_raw, CommitKey::enter(true));
    // C++ turns \t into a real tab before the text is parsed, and TOML allows a tab in a
    // single-quoted string. It is trimmed like a blank.
    EXPECT_EQ(read_ok("{ commit_raw = '\t;' }").commit_raw, CommitKey::symbol_key(U';'));
    EXPECT_EQ(read_ok("{ translation = ' ctrl ' }").translation, (ShortcutModifiers{.control = true}));
    // U+3000, the full-width space, counts as blank too, so a text made of it alone switches an
    // optional key off.
    EXPECT_FALSE(read_ok("{ toggle_punctuation = '\u3000' }").toggle_punctuation.has_value());
}

// The reader keeps two equal commit keys as written, and the clash is settled in commit_keys():
// enter with enter comes back as space for the candidate and enter for the raw text. Code that
// acts on these keys should therefore use commit_keys() and not the two fields.
TEST(ShortcutSection, EqualCommitKeysFallBackWhenUsed) {
    auto s = read_ok("{ commit_candidate = 'enter', commit_raw = 'ENTER' }");
    EXPECT_EQ(s.commit_candidate, CommitKey::enter());  // kept as read
    EXPECT_EQ(s.commit_keys(), (config::CommitKeyPair{CommitKey::space(), CommitKey::enter()}));
    auto t = read_ok("{ commit_candidate = 'space', commit_raw = 'shift+space' }");
    // Space and shift+space differ in the shift state, so they do not clash and the pair is
    // returned unchanged.
    EXPECT_EQ(t.commit_keys(), (config::CommitKeyPair{CommitKey::space(), CommitKey::space(true)}));
}

}  // namespace
