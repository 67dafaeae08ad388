#include "dispatch/panel/panel.hpp"
#include "veltrana-base/text/case.hpp"
#include "dispatch/key/virtual_keys.hpp"

#include "dispatch/key/input.hpp"
#include "dispatch/wire.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-core/engine/panel/state.hpp"
#include "veltrana-platform/config/key_spec.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace veltrana::server::dispatch {

using core::candidate::layout::visible_rows;

namespace panel {

namespace {

using base::text::is_ascii_letter;

ui::PanelCell cell_of(const core::Candidate* candidate) {
    ui::PanelCell cell;
    if (!candidate) return cell;
    cell.empty = false;
    cell.text = candidate->text;
    cell.kind = candidate->kind;
    cell.detail = candidate->reading;
    return cell;
}

std::uint64_t row_count(const PanelGrid& grid) {
    const std::uint64_t columns = std::max<std::uint64_t>(grid.columns(), 1);
    const std::uint64_t count = grid.layout.candidates().size();
    return std::max<std::uint64_t>((count + columns - 1) / columns, 1);
}

// The visible rows [start, end) for the grid's first visible row.
std::pair<std::uint64_t, std::uint64_t> visible_window(const PanelGrid& grid) {
    const std::uint64_t end = std::min<std::uint64_t>(row_count(grid), grid.first_row + visible_rows);
    return {std::min(grid.first_row, end), end};
}

// Applies a grid move to the highlight and the first visible row when it
// moved anything.
template <class Move>
void move_highlight(PanelGrid& grid, Move move) {
    std::size_t first_row = grid.first_row;
    const core::candidate::layout::GridMove moved = move(first_row, grid.highlight);
    if (!moved.moved) return;
    grid.highlight = moved.slot;
    grid.first_row = first_row;
}

// The category step of a page key typed in the grid: the main pair, then
// the extra pairs; none for any other character.
std::optional<std::int64_t> page_key_step(const DispatchState& state, char32_t c) {
    if (c == state.options.page_keys.first) return -1;
    if (c == state.options.page_keys.second) return 1;
    if (auto d = platform::config::page_keys::direction(platform::config::ExtraPageKeys{state.options.extra_page_keys}, c)) {
        return *d;
    }
    return std::nullopt;
}

}  // namespace

std::optional<char32_t> printable_char(const protocol::KeyEvent& key) {
    if (!key.character) return std::nullopt;
    const char32_t c = *key.character;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return std::nullopt;
    return c;
}

bool shown(const DispatchState& state) { return state.panel_grid.has_value() && state.engine.panel.has_value(); }

bool open_panel(DispatchState& state) {
    if (!state.engine.open_panel()) return false;
    VLOG_DEBUG("veltrana_server::dispatch::panel", "打开符号面板");
    state.show_side_panel();
    return true;
}

KeyHandling close_panel(DispatchState& state) {
    state.engine.close_panel();
    state.panel_grid.reset();
    return KeyHandling::commit();
}

std::optional<std::string> commit_cell(DispatchState& state, std::uint64_t index) {
    if (!state.panel_grid) return std::nullopt;
    const core::Candidate* entry = state.panel_grid->layout.candidate_at(index);
    if (!entry) return std::nullopt;
    const core::Candidate chosen = *entry;
    state.panel_grid.reset();
    return state.engine.commit_text(chosen);
}

KeyHandling commit_highlighted_cell(DispatchState& state) {
    const std::uint64_t index = state.panel_grid ? state.panel_grid->highlight : 0;
    std::optional<std::string> text = commit_cell(state, index);
    if (!text) return KeyHandling::keep();
    return KeyHandling::commit(std::move(*text));
}

void cycle_group(DispatchState& state, std::int64_t step) {
    if (!state.engine.panel) return;
    if (state.engine.panel->cycle_category(step)) state.show_side_panel();
}

void step_category(DispatchState& state, std::int64_t step) {
    if (!state.engine.panel) return;
    if (state.engine.panel->select_category(step)) state.show_side_panel();
}

void double_click_commit(DispatchState& state, std::uint64_t index) {
    const key::input::MouseCommit allowed = key::input::mouse_commit_allowed(state);
    if (!allowed.allowed || !allowed.session) return;
    std::optional<std::string> text = commit_cell(state, index);
    if (!text) return;
    VLOG_DEBUG("veltrana_server::dispatch::panel", "双击上屏面板条目");
    state.queue_commit(*allowed.session, std::move(*text));
}

std::optional<KeyHandling> grid_key(DispatchState& state, const protocol::KeyEvent& key) {
    const protocol::KeyModifiers& m = key.modifiers;
    if (m.ctrl || m.alt || m.win) return KeyHandling::pass();
    if (!state.panel_grid) return std::nullopt;
    PanelGrid& grid = *state.panel_grid;
    const auto& layout = grid.layout;
    switch (key.virtual_key) {
        case vk::back:
        case vk::escape: return close_panel(state);
        case vk::tab: cycle_group(state, m.shift ? -1 : 1); return KeyHandling::keep();
        case vk::enter: return commit_highlighted_cell(state);
        case vk::left:
        case vk::right: {
            const std::int64_t direction = key.virtual_key == vk::left ? -1 : 1;
            move_highlight(grid, [&](std::size_t& row, std::size_t h) { return layout.grid_step(row, h, direction); });
            return KeyHandling::keep();
        }
        case vk::up:
        case vk::down:
        case vk::prior:
        case vk::next: {
            const std::int64_t size =
                key.virtual_key == vk::prior || key.virtual_key == vk::next ? visible_rows : 1;
            const std::int64_t rows = key.virtual_key == vk::up || key.virtual_key == vk::prior ? -size : size;
            move_highlight(grid, [&](std::size_t& row, std::size_t h) { return layout.grid_move(row, h, rows); });
            return KeyHandling::keep();
        }
        default: break;
    }
    const std::optional<char32_t> c = printable_char(key);
    if (!c) return KeyHandling::keep();
    if (*c == U' ') return commit_highlighted_cell(state);
    if (*c >= U'1' && *c <= U'9') {
        const grid::CellPosition cell = grid::cell_position(grid, *c - U'0');
        if (!cell.valid) return KeyHandling::keep();
        std::optional<std::string> text = commit_cell(state, cell.index);
        if (!text) return KeyHandling::keep();
        return KeyHandling::commit(std::move(*text));
    }
    if (*c == U'[' || *c == U']') {
        step_category(state, *c == U'[' ? -1 : 1);
        return KeyHandling::keep();
    }
    if (const std::optional<std::int64_t> step = page_key_step(state, *c)) {
        step_category(state, *step);
        return KeyHandling::keep();
    }
    if (is_ascii_letter(*c)) {
        close_panel(state);
        return std::nullopt;
    }
    return KeyHandling::keep();
}

std::vector<std::vector<ui::PanelCell>> grid_rows(const PanelGrid& grid) {
    const std::uint64_t columns = std::max<std::uint64_t>(grid.columns(), 1);
    const auto [start, end] = visible_window(grid);
    std::vector<std::vector<ui::PanelCell>> rows;
    rows.reserve(end - start);
    for (std::uint64_t r = start; r < end; ++r) {
        std::vector<ui::PanelCell> row;
        row.reserve(columns);
        for (const auto& slot : grid.layout.page_slots(r)) row.push_back(cell_of(grid.layout.entry(slot)));
        row.resize(columns);
        rows.push_back(std::move(row));
    }
    return rows;
}

void grid_frame(const PanelGrid& grid, protocol::Frame& frame) {
    const std::uint64_t columns = std::max<std::uint64_t>(grid.columns(), 1);
    const auto [start, end] = visible_window(grid);
    std::vector<core::Candidate> cells;
    cells.reserve((end - start) * columns);
    for (std::uint64_t r = start; r < end; ++r) {
        for (const auto& slot : grid.layout.page_slots(r)) {
            const core::Candidate* entry = grid.layout.entry(slot);
            cells.push_back(entry != nullptr ? *entry : core::Candidate{});
        }
        cells.resize((r - start + 1) * columns);
    }
    frame.candidates = to_wire(std::span<const core::Candidate>(cells));
    frame.differs.clear();
    frame.column_ems.clear();
    frame.columns = columns;
    const std::uint64_t row = grid.highlight / columns;
    frame.highlight = row >= start && row < end ? grid.highlight - start * columns : no_highlight;
    frame.page = row;
    frame.page_count = row_count(grid);
}

namespace grid {

CellPosition cell_position(const PanelGrid& grid, std::uint64_t n) {
    const std::uint64_t columns = grid.columns();
    if (n == 0 || n > columns) return {};
    const std::uint64_t index = grid.highlight - grid.highlight % columns + n - 1;
    return {grid.layout.candidate_at(index) != nullptr, index};
}

}  // namespace grid

ui::PanelView panel_view(const DispatchState& state) {
    ui::PanelView view;
    if (!shown(state)) return view;
    const core::engine::panel::State& side = *state.engine.panel;
    const PanelGrid& grid = *state.panel_grid;
    view.visible_kinds = side.visible_kinds();
    const auto current_kind = std::find(view.visible_kinds.begin(), view.visible_kinds.end(), side.current_kind());
    if (current_kind != view.visible_kinds.end()) {
        view.current_group = static_cast<std::uint64_t>(current_kind - view.visible_kinds.begin());
    }
    auto [tabs, current] = side.tabs();
    view.tabs = std::move(tabs);
    view.current_tab = current;
    view.status = side.status_text();
    view.rows = grid_rows(grid);
    view.columns = std::max<std::uint64_t>(grid.columns(), 1);
    const auto [start, end] = visible_window(grid);
    const std::uint64_t highlighted_row = grid.highlight / view.columns;
    if (highlighted_row >= start && highlighted_row < end) view.highlighted = grid.highlight - start * view.columns;
    if (const std::uint64_t rows = row_count(grid); rows >= 2) {
        view.page_label = std::to_string(highlighted_row + 1) + "/" + std::to_string(rows);
    }
    view.appearance = state.options.appearance;
    if (state.engine.panel_is_editing()) {
        ui::PanelDraftView draft;
        const core::engine::panel::TextBoxView box = side.draft().view();
        draft.text = box.text;
        draft.cursor = box.cursor;
        draft.selection = side.draft().selection_range();
        draft.placeholder = core::engine::panel::translate_placeholder_text();
        draft.composition = state.engine.typed_keys_text();
        const std::uint64_t page_size = std::max<std::uint64_t>(state.options.page_size, 1);
        draft.page_first = state.highlight - state.highlight % page_size;
        draft.page_end = draft.page_first + page_size;
        draft.highlight_offset = state.highlight - draft.page_first;
        std::vector<core::Candidate> page;
        for (std::uint64_t i = draft.page_first; i < draft.page_end; ++i) {
            std::optional<core::Candidate> candidate = state.candidate_at(i);
            if (!candidate) break;
            page.push_back(std::move(*candidate));
        }
        state.engine.traditional.convert_candidates(page);
        for (const core::Candidate& candidate : page) draft.candidates.push_back(cell_of(&candidate));
        view.draft = std::move(draft);
    }
    return view;
}

}  // namespace panel

void DispatchState::show_side_panel() {
    if (!engine.panel) {
        panel_grid.reset();
        return;
    }
    std::vector<core::Candidate> entries = engine.panel->current().items;
    const std::size_t columns = std::max<std::size_t>(CandidateLayout::grid_columns(entries), 1);
    panel_grid = panel::PanelGrid{CandidateLayout(std::move(entries), columns, 0), 0, 0};
    highlight = 0;
}

void DispatchState::open_symbol_panel(std::optional<std::uint64_t> session) {
    if (session) activate_session(*session);
    if (!active_session || !selection_translation.closed()) return;
    if (panel::shown(*this)) return;
    if (panel::open_panel(*this)) present();
}

}  // namespace veltrana::server::dispatch
