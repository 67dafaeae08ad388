#pragma once
// Left clicks in the candidate window. A click that commits holds its text
// for the session's next reply: the event itself answers nobody.

#include "dispatch/state.hpp"

namespace veltrana::server::dispatch::key::click {

// The popup is closed and something is being composed: what every window
// event but a page move needs.
bool window_accepts(const DispatchState& state);

void click_candidate(DispatchState& state, const ui::CandidateHit& target);

}  // namespace veltrana::server::dispatch::key::click
