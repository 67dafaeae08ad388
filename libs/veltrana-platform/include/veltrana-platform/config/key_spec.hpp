#pragma once
// The short texts with which config.toml names keys: commit keys, modifier
// sets, modifier+key shortcuts, the Chinese/English switch keys and the extra
// page-key pairs. The error texts are what the user sees when the
// configuration is refused, so they are fixed words.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltrana-base/result.hpp"
#include "veltrana-base/toml/de.hpp"

namespace veltrana::platform::config {

enum class CommitKeyKind : std::uint8_t { Space = 0, Enter = 1, Symbol = 2 };

// A key that commits: Space or Enter, either with or without Shift, or one
// printable ASCII symbol (never with Shift).
struct CommitKey {
    CommitKeyKind kind = CommitKeyKind::Space;
    bool shift = false;   // Space and Enter only
    char32_t symbol = 0;  // Symbol only

    static CommitKey space(bool shift = false) { return {CommitKeyKind::Space, shift, 0}; }
    static CommitKey enter(bool shift = false) { return {CommitKeyKind::Enter, shift, 0}; }
    static CommitKey symbol_key(char32_t c) { return {CommitKeyKind::Symbol, false, c}; }

    // The fields that do not belong to the kind take no part.
    friend bool operator==(const CommitKey& a, const CommitKey& b);
};

// The key that commits the highlighted candidate and the one that commits the
// typed letters as they are.
struct CommitKeyPair {
    CommitKey candidate = CommitKey::space();
    CommitKey raw = CommitKey::enter();

    friend bool operator==(const CommitKeyPair&, const CommitKeyPair&) = default;
};

// The pair as configured, except that two equal keys could not be told apart,
// so then the defaults (Space, Enter) take their place.
CommitKeyPair resolve_commit_keys(const CommitKey& candidate, const CommitKey& raw);

struct ShortcutModifiers {
    bool alt = false;  // shown as "option"
    bool shift = false;
    bool control = false;
    bool command = false;  // also written win, super or cmd

    bool any() const { return alt || shift || control || command; }
    friend bool operator==(const ShortcutModifiers&, const ShortcutModifiers&) = default;
};

// One key (a lower-case ASCII letter, a digit or ".") with its modifiers.
struct ShortcutKey {
    char key = 0;
    ShortcutModifiers modifiers;

    // "control+option+t": the form in which the pipe protocol sends it.
    std::string display_text() const;
    friend bool operator==(const ShortcutKey&, const ShortcutKey&) = default;
};

// The keys that switch between Chinese and English; none set means only the
// language button does.
struct SwitchKeys {
    bool shift = false;           // a tap of Shift
    bool control = false;         // a tap of Control
    bool ctrl_alt_space = false;  // Ctrl+Alt+Space

    bool empty() const { return !shift && !control && !ctrl_alt_space; }
    // "shift", "control", "ctrl+alt+space", in that order, for those set.
    std::vector<std::string> names() const;
    friend bool operator==(const SwitchKeys&, const SwitchKeys&) = default;
};

// Up to three extra page-key pairs; in each the first character pages back
// and the second forward.
struct ExtraPageKeys {
    static constexpr std::uint8_t brackets = 1;      // "[" and "]"
    static constexpr std::uint8_t comma_period = 2;  // "," and "."
    static constexpr std::uint8_t minus_equals = 4;  // "-" and "="

    std::uint8_t bits = 0;
    friend bool operator==(const ExtraPageKeys&, const ExtraPageKeys&) = default;
};

namespace key_spec {

// "space", "enter", "return", optionally after "shift+", in any ASCII case;
// or one printable ASCII character that is no letter, digit or apostrophe.
base::Result<CommitKey, std::string> parse_commit_key(std::string_view text);
// Modifier words split at "+" and spaces.
base::Result<ShortcutModifiers, std::string> parse_modifiers(std::string_view text);
// "modifiers+key"; the key is checked before the modifiers are.
base::Result<ShortcutKey, std::string> parse_shortcut_key(std::string_view text);
// parse_shortcut_key with blanks around the whole text and around the key
// tolerated ("Ctrl + Alt + V"). Without a "+" the message quotes the text as
// it was written.
base::Result<ShortcutKey, std::string> parse_hotkey(std::string_view text);
// An empty text is no shortcut; anything else must parse.
base::Result<std::optional<ShortcutKey>, std::string> parse_optional_shortcut(std::string_view text);

// "control+shift+option+command" order, joined by "+".
std::string modifier_names(const ShortcutModifiers& modifiers);

// Readers of a configuration value: it must be a string, and a text that does
// not parse fails the read with the parse error as its message.
base::toml::de::Read<CommitKey> read_commit_key(const base::toml::Node& node);
base::toml::de::Read<ShortcutKey> read_shortcut(const base::toml::Node& node);
base::toml::de::Read<std::optional<ShortcutKey>> read_optional_shortcut(const base::toml::Node& node);
base::toml::de::Read<ShortcutModifiers> read_modifiers(const base::toml::Node& node);

}  // namespace key_spec

namespace switch_key {

// The set with one more key, named exactly (case-sensitive).
base::Result<SwitchKeys, std::string> parse(SwitchKeys keys, std::string_view name);

}  // namespace switch_key

// The expected-words of a switch-key value of the wrong kind.
inline constexpr std::string_view switch_keys_expected = "切换键列表，如 [\"shift\", \"control\"]";

// A list of switch-key names, or one text: "off", "none" or "disabled" for
// no key, else one name.
base::toml::de::Read<SwitchKeys> switch_keys_from_seq(const base::toml::Node& node);

namespace page_keys {

// -1 (back) or +1 (forward) for a character of an enabled pair, none for any
// other character.
std::optional<int> direction(ExtraPageKeys keys, char32_t c);

}  // namespace page_keys

}  // namespace veltrana::platform::config
