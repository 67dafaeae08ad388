#pragma once
// [shortcut]: every key binding the user can change. The key texts follow
// the grammars of key_spec.hpp (ShortcutKey is called Hotkey, ExtraPageKeys
// PageKeyPairs, parse_shortcut_key parse_hotkey in other writings).

#include <optional>

#include "veltrana-base/toml/de.hpp"
#include "veltrana-platform/config/key_spec.hpp"
#include "veltrana-platform/config/values.hpp"

namespace veltrana::platform::config {

// The prefix letters of the expression and character-question modes. Their
// keys stand directly in [shortcut]. The template asks for one of v, u, i and
// for two different letters; the reader keeps whatever one character is there.
struct ModeKeys {
    char32_t expression = U'v';
    char32_t question = U'u';
    // "?" typed outside a composition also starts the question mode.
    bool question_mark = false;

    friend bool operator==(const ModeKeys&, const ModeKeys&) = default;
};

namespace shortcut {

inline ShortcutKey ctrl_alt(char key) { return ShortcutKey{key, ShortcutModifiers{.alt = true, .control = true}}; }
inline ShortcutKey ctrl(char key) { return ShortcutKey{key, ShortcutModifiers{.control = true}}; }

}  // namespace shortcut

struct ShortcutConfig {
    SwitchKeys switch_mode{.shift = true};
    HighlightKeys highlight_keys = HighlightKeys::UpDown;
    bool extra_candidate_navigation = false;
    // None: no key toggles full/half-width punctuation.
    std::optional<ShortcutKey> toggle_punctuation;
    ExtraPageKeys extra_page_keys;
    // Held with a digit, commits that candidate's first (second) translation.
    ShortcutModifiers translation{.control = true};
    ShortcutModifiers translation_second{.shift = true, .control = true};
    bool enter_translation = false;
    ShortcutKey translate_selection = shortcut::ctrl_alt('t');
    ShortcutKey predict = shortcut::ctrl_alt('j');
    ShortcutKey translate_panel = shortcut::ctrl_alt('y');
    ShortcutKey clipboard = shortcut::ctrl_alt('v');
    std::optional<ShortcutKey> toggle_traditional;
    std::optional<ShortcutKey> single_chars = shortcut::ctrl('d');
    std::optional<ShortcutKey> next_word = shortcut::ctrl('v');
    // Handed on as read; commit_keys() settles a collision.
    CommitKey commit_candidate = CommitKey::space();
    CommitKey commit_raw = CommitKey::enter();
    ModeKeys mode_keys;

    // The two commit keys, with (space, enter) in place of two equal ones.
    CommitKeyPair commit_keys() const { return resolve_commit_keys(commit_candidate, commit_raw); }

    friend bool operator==(const ShortcutConfig&, const ShortcutConfig&) = default;
};

namespace shortcut {

// The value of the root key `shortcut`: a table only; any other value,
// an array included, is "invalid type: ..., expected struct ShortcutConfig".
base::toml::de::Read<ShortcutConfig> reader_table(const base::toml::Node& node);

// switch_mode: a list of key names, or one text ("off", "disabled", "none"
// for no key, else one name).
base::toml::de::Read<SwitchKeys> switch_mode_value(const base::toml::Node& node);

// Key texts are trimmed of white space at both ends before they are parsed,
// and so is the key after the last "+" of a shortcut ("ctrl + alt + t"):
// blanks the user cannot see never make a binding fail.
base::toml::de::Read<ShortcutKey> hotkey_value(const base::toml::Node& node);
// A blank text (white space only) is none.
base::toml::de::Read<std::optional<ShortcutKey>> optional_hotkey(const base::toml::Node& node);
base::toml::de::Read<ShortcutModifiers> modifiers_value(const base::toml::Node& node);
base::toml::de::Read<CommitKey> commit_key_value(const base::toml::Node& node);
// A list of "[]", ",." and "-=" (repeats harmless); any other item fails
// with "unknown page key pair: " and the item quoted.
base::toml::de::Read<ExtraPageKeys> page_key_pairs(const base::toml::Node& node);

}  // namespace shortcut

}  // namespace veltrana::platform::config
