#pragma once
// The eleven shortcuts the key recorder can set, how each one's binding is
// shown, and the values that restore the shortcuts page's defaults.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "settings/edit_rules.hpp"
#include "settings/ids.hpp"
#include "veltrana-platform/config/config.hpp"
#include "veltrana-platform/config/key_spec.hpp"

namespace veltrana::settings::view::pages::shortcuts {

using platform::config::CommitKey;
using platform::config::Config;
using platform::config::ShortcutKey;
using platform::config::ShortcutModifiers;

using settings::ShortcutSlot;

using settings::config::ConfigKey;

// The translated name of the slot ("shortcut.<key>").
std::string slot_label(ShortcutSlot slot);
// The catalog key of what the recorder shows while it waits for a key.
std::string_view slot_prompt_key(ShortcutSlot slot);

// (translation, translation_second) as the engine uses them: the stored pair
// when both are set and differ, else {control} and {control, shift}.
std::pair<ShortcutModifiers, ShortcutModifiers> digit_modifiers(const platform::config::ShortcutConfig& s);

// "Ctrl + Shift + Alt + Win" order for the flags that are set.
std::string modifier_text(const ShortcutModifiers& modifiers);
// "Ctrl + Alt + T": the key upper-cased when it is a letter.
std::string combo_text(const ShortcutKey& combo);
// "control+option+t": the form written to config.toml.
std::string combo_config_text(const ShortcutKey& combo);
// "space", "shift+enter" or the symbol itself.
std::string commit_key_text(const CommitKey& key);
// 空格 / Space, with "Shift + " before it when shifted; a symbol alone.
std::string commit_key_display(const CommitKey& key);
// What the recorder box of the slot shows for the current configuration.
std::string binding_text(ShortcutSlot slot, const Config& config);

// Restore defaults and the prefix-letter swap: the shell writes what these give.
using settings::config::mode_key_writes;
using settings::config::ModeKeyWrite;
using settings::config::reset_writes;
using settings::config::ResetWrite;

}  // namespace veltrana::settings::view::pages::shortcuts
