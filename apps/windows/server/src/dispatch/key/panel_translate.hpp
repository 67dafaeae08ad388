#pragma once
// The keys of the side panel's translation group: the draft text box takes
// the editing keys, the composition under it the letters, and its
// candidates go into the draft instead of the host. Enter commits the
// finished translation.

#include "dispatch/state.hpp"

#include <cstdint>
#include <optional>

namespace veltrana::server::dispatch::key::panel::translate {

// The candidate at an absolute index of the composed result goes into the
// draft (learned like a commit); false when there is none.
bool insert_candidate(DispatchState& state, std::uint64_t index);
// The highlight by `count`, clamped to the candidates; always Keep.
KeyHandling move_highlight(DispatchState& state, std::int64_t count);
// Resets a composition serving a draft with text, else closes the panel.
KeyHandling escape(DispatchState& state);

// A key while the translation group is shown. None: the key goes on to the
// composition rules (a letter extends or starts the composition).
std::optional<KeyHandling> handle_key(DispatchState& state, const protocol::KeyEvent& key);

}  // namespace veltrana::server::dispatch::key::panel::translate
