#pragma once
// Whether a key press captured by a recorder may become the slot's new
// binding: the text to store in config.toml, or the translated reason why not.
// Reads the configuration only.

#include <string>

#include "settings/message.hpp"
#include "tessaline/interact/input.hpp"
#include "veltrana-base/result.hpp"
#include "view/pages/shortcuts/slots.hpp"

namespace veltrana::settings::view::pages::shortcuts {

// Accepted: the configuration text; refused: the message to show under the row.
using Verdict = base::Result<std::string, std::string>;

// Control is the event's command-or-control flag; Win is `logo`.
Verdict validate_trigger(ShortcutSlot slot, const tessaline::ui::KeyInput& event, const Config& config);
// The same for the key press as the recorder's message carries it.
Verdict validate_trigger(ShortcutSlot slot, const RecordedTrigger& trigger, const Config& config);

// The character as a commit key: a printable ASCII symbol other than the
// apostrophe, a digit or a letter; none otherwise.
std::optional<CommitKey> commit_key_of_char(char32_t c);

// The first of `slots` (commit_candidate, commit_raw) whose commit key is
// the symbol `c`.
std::optional<ShortcutSlot> symbol_commit_slot(std::initializer_list<ShortcutSlot> slots, char32_t c, const Config& config);

}  // namespace veltrana::settings::view::pages::shortcuts
