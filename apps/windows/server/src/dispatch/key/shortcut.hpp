#pragma once
// The configured shortcut keys the key handler takes while composing, and
// the digits held with modifiers that commit a candidate's translation.

#include "dispatch/state.hpp"

#include <cstdint>
#include <optional>

namespace veltrana::server::dispatch::key::shortcut {

// A shortcut matched by virtual key: a set shortcut whose character (a-z
// taken as A-Z) is the key's virtual key, with all four modifiers equal.
bool matches_key(const options::Shortcut& shortcut, const protocol::KeyEvent& key);
// The same for the prediction key, whose "." is the virtual key 0xBE.
bool matches_predict_key(const options::Shortcut& shortcut, const protocol::KeyEvent& key);

// The candidate numbered n (1-based) on the highlighted page, in the output
// variant; none for 0, an empty slot or past the candidates.
std::optional<core::Candidate> page_candidate(const DispatchState& state, std::uint64_t n);

// A digit 1..9 held with the first or the second translation modifier set
// commits that candidate's first or second translation; none when the
// modifiers are neither set (the key is not this rule's).
std::optional<KeyHandling> commit_translation(DispatchState& state, std::uint32_t digit,
                                              const protocol::KeyModifiers& modifiers);

}  // namespace veltrana::server::dispatch::key::shortcut
