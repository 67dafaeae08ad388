/*
 * Moves the highlight through the composed result and records that the user navigated. While the
 * grid is closed, horizontal steps run along the flat candidate list through clamp_step; once
 * grid_row is set, the layout chooses the target slot and the first visible row. vertical_step
 * takes the highlight from hidden to shown to an open grid, and back to hidden on the way up.
 */
#include "dispatch/key/navigation.hpp"

#include "dispatch/key/input.hpp"

#include <algorithm>

namespace veltrana::server::dispatch::composed::navigation {

namespace {

bool left_right_highlight(const DispatchState& state) {
    return state.options.highlight_keys == options::HighlightKeys::LeftRight;
}

// With 10 candidates and a stale highlight of 12, n = -1 counts from 9 and lands on 8.
void clamp_step(DispatchState& state, std::int64_t n) {
    const std::uint64_t count = key::input::candidate_count(state);
    if (count == 0) {
        state.highlight = 0;
        return;
    }
    const std::int64_t last = static_cast<std::int64_t>(count - 1);
    const std::int64_t from = static_cast<std::int64_t>(std::min<std::uint64_t>(state.highlight, count - 1));
    // A highlight left past the end by an older result counts from the last.
    const std::int64_t target = std::clamp(from + n, std::int64_t{0}, last);
    const auto next = static_cast<std::uint64_t>(target);
    if (next != state.highlight) state.navigated = true;
    state.highlight = next;
}

}  // namespace

void step_highlight(DispatchState& state, std::int64_t n) {
    if (left_right_highlight(state)) return;
    clamp_step(state, n);
}

void step_horizontal(DispatchState& state, std::int64_t n) {
    if (!state.grid_row) {
        clamp_step(state, n);
        return;
    }
    if (!state.composed.has_layout()) return;
    const CandidateLayout& layout = state.composed.query->layout;
    std::size_t first_row = *state.grid_row;
    const auto move = layout.grid_step(first_row, state.highlight, n);
    // The row is written back even when the highlight stays put, so scroll position and highlight
    // are stored separately.
    state.grid_row = first_row;
    if (!move.moved) return;
    state.highlight = move.slot;
    state.navigated = true;
}

void vertical_step(DispatchState& state, bool down) {
    if (key::input::candidate_count(state) == 0) return;
    if (!state.highlight_shown) {
        if (down) state.highlight_shown = true;
        return;
    }
    const bool horizontal_grid =
        state.options.layout == options::LayoutMode::Horizontal && state.options.horizontal_grid;
    // A closed grid gives 3 when it may open and 2 when it may not; an open one gives 1 on the
    // first page and 0 below it. Up hides the highlight for anything but 0, and Down stops only at
    // 2.
    int rows_left = 0;
    if (!state.grid_row) {
        rows_left = horizontal_grid ? 3 : 2;
    } else {
        rows_left = state.highlight < state.options.page_size ? 1 : 0;
    }
    if (!down && rows_left != 0) {
        state.highlight_shown = false;
        return;
    }
    if (down && rows_left == 2) return;
    if (!state.composed.has_layout()) return;
    const CandidateLayout& layout = state.composed.query->layout;
    std::size_t first_row =
        state.grid_row ? *state.grid_row : layout.first_page_index(state.highlight / state.options.page_size);
    const auto move = layout.grid_move(first_row, state.highlight, down ? 1 : -1);
    state.grid_row = first_row;
    if (move.moved) state.navigated = true;
    state.highlight = move.slot;
}

}  // namespace veltrana::server::dispatch::composed::navigation
