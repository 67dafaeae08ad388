// The symbol panel window's events: cell clicks, tabs, scrolling, the
// caret in the draft, a click on a candidate under the draft, and the close
// button.

#include "dispatch/key/panel_translate.hpp"
#include "dispatch/panel/panel.hpp"

#include <algorithm>
#include <limits>

namespace veltrana::server::dispatch::panel {

namespace {

using Kind = ui::SymbolPanelEvent::Kind;

// The absolute cell of a click counted from the first visible cell; none
// when the product would not fit.
std::optional<std::uint64_t> clicked_cell(const PanelGrid& grid, std::uint64_t number) {
    const std::uint64_t columns = grid.columns();
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    if (grid.first_row != 0 && columns > max / grid.first_row) return std::nullopt;
    const std::uint64_t first = columns * grid.first_row;
    if (number > max - first) return std::nullopt;
    return first + number;
}

// Whether the event changed something to show.
bool apply(DispatchState& state, const ui::SymbolPanelEvent& event) {
    PanelGrid& grid = *state.panel_grid;
    core::engine::panel::State& side = *state.engine.panel;
    switch (event.kind) {
        case Kind::CellClick: {
            const std::optional<std::uint64_t> cell = clicked_cell(grid, event.number);
            if (!cell || !grid.layout.candidate_at(*cell)) return false;
            if (event.flag) {
                // The commit recomposes and shows the new state itself.
                double_click_commit(state, *cell);
                return false;
            }
            if (*cell == grid.highlight) return false;
            grid.highlight = *cell;
            return true;
        }
        case Kind::VisibleTab:
            if (!side.select_visible_index(event.number)) return false;
            state.show_side_panel();
            return true;
        case Kind::TabClick:
            if (!side.select_tab(event.number)) return false;
            state.show_side_panel();
            return true;
        case Kind::Scroll: {
            std::size_t first_row = grid.first_row;
            const auto moved = grid.layout.grid_scroll(first_row, grid.highlight, event.signed_number());
            if (!moved.moved) return false;
            grid.first_row = first_row;
            grid.highlight = moved.slot;
            return true;
        }
        case Kind::Caret: return state.engine.move_panel_cursor(event.number, event.flag);
        case Kind::PageCandidate: {
            const std::uint64_t page_size = std::max<std::uint64_t>(state.options.page_size, 1);
            const std::uint64_t first = state.highlight - state.highlight % page_size;
            if (event.number >= page_size) return false;
            if (!key::panel::translate::insert_candidate(state, first + event.number)) return false;
            state.recompose();
            return true;
        }
        case Kind::Close:
            state.engine.close_panel();
            state.panel_grid.reset();
            state.recompose();
            return true;
    }
    return false;
}

}  // namespace

void handle_panel_event(DispatchState& state, const ui::SymbolPanelEvent& event) {
    if (!shown(state)) return;
    if (apply(state, event)) state.present();
}

}  // namespace veltrana::server::dispatch::panel
