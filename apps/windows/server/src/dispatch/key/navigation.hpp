#pragma once
// Moving the highlight over the composed result: along the list, across the
// cells of the grid view, and up and down the rows of a horizontal window.

#include "dispatch/state.hpp"

#include <cstdint>

namespace veltrana::server::dispatch::composed::navigation {

// Along the list by n, clamped to the candidates; nothing while the
// left/right keys move the highlight.
void step_highlight(DispatchState& state, std::int64_t n);
// To the next filled cell of the open grid, else along the list.
void step_horizontal(DispatchState& state, std::int64_t n);
// Up or down a row of a horizontal window whose left/right keys move the
// highlight; the first step down shows a hidden highlight.
void vertical_step(DispatchState& state, bool down);

}  // namespace veltrana::server::dispatch::composed::navigation
