#pragma once
// The side panel as the dispatch drives it: opening and closing it, the grid
// of the current category (its keys, its cells, its rows), committing a
// cell, stepping between groups and categories, and the view the panel
// window draws. The window's own events are handle_panel_event
// (dispatch/state.hpp); the translation group's keys are
// dispatch/key/panel_translate.hpp.

#include "dispatch/state.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veltrana::server::dispatch::panel {

// The engine's side panel is open and its grid is built: the panel owns the
// keys and is drawn instead of the candidate window.
bool shown(const DispatchState& state);

// The key's character unless it is a control character.
std::optional<char32_t> printable_char(const protocol::KeyEvent& key);

// Opens the engine's side panel and builds its grid; true when it opened.
bool open_panel(DispatchState& state);
// Closes the engine's side panel and drops the grid; the key that did it
// recomposes (a commit without text).
KeyHandling close_panel(DispatchState& state);
// Commits the grid's entry at an absolute cell index, which closes the grid;
// none without an entry there.
std::optional<std::string> commit_cell(DispatchState& state, std::uint64_t index);
// The highlighted cell (the first one without a grid); Keep when it holds no
// entry.
KeyHandling commit_highlighted_cell(DispatchState& state);
// To another tab group, wrapping; the grid follows a change.
void cycle_group(DispatchState& state, std::int64_t step);
// To another category of the current group, wrapping; the grid follows a
// change.
void step_category(DispatchState& state, std::int64_t step);
// A double-clicked cell commits outside a key reply: held for the session's
// next reply, refused for a text service too old to take it.
void double_click_commit(DispatchState& state, std::uint64_t index);

// The keys typed while the grid is shown. None when the key is a letter:
// it closed the panel and goes on to start a composition.
std::optional<KeyHandling> grid_key(DispatchState& state, const protocol::KeyEvent& key);

// The visible rows (at most six) of the grid, each padded with empty cells
// to the column count.
std::vector<std::vector<ui::PanelCell>> grid_rows(const PanelGrid& grid);

namespace grid {

struct CellPosition {
    bool valid = false;
    std::uint64_t index = 0;
    friend bool operator==(const CellPosition&, const CellPosition&) = default;
};
// The n-th (1-based) cell of the highlighted row; valid when it holds an
// entry.
CellPosition cell_position(const PanelGrid& grid, std::uint64_t n);

}  // namespace grid

// The grid's visible rows as the frame's candidates, each row padded to the
// column count, with the highlighted cell among them and the highlighted
// row as the page: a host that draws the candidates itself draws the cells
// the digits and Space commit.
void grid_frame(const PanelGrid& grid, protocol::Frame& frame);

// The view the panel window draws for the current state.
ui::PanelView panel_view(const DispatchState& state);

}  // namespace veltrana::server::dispatch::panel
