/*
 * Translates the dispatch's panel view into the structure the theme renderer draws. The header
 * fields are filled the same way for both pages; whether the view holds a draft then decides the
 * hint, the mode and the text fields. Rows are flattened into one list of cells, so positions in
 * that list serve as cell indices.
 */
#include "ui/panel/render_view.hpp"

#include "veltrana-core/candidate/layout/candidate_layout.hpp"
#include "veltrana-core/engine/panel/state.hpp"

#include <algorithm>

namespace veltrana::server::ui::panel {

namespace kinds = core::engine::panel;

std::string_view hint_line(bool translation) {
    return translation ? "Tab 换组 · [ ] 换语言 · 回车上屏" : "Tab 换组 · [ ] 换类 · 双击或空格上屏";
}

// An unknown kind still gets a label, so no kind is dropped and pill indices stay in step with
// visible_kinds.
std::string group_label(std::uint8_t kind) {
    switch (kind) {
        case kinds::translation_kind: return "翻译";
        case kinds::query_kind: return "候选";
        case kinds::symbols_kind: return "符号";
        case kinds::emoji_kind: return "表情";
        default: return "其他";
    }
}

render::renderer::PanelView render_view(const PanelView& view) {
    render::renderer::PanelView out;
    for (const std::uint8_t kind : view.visible_kinds) out.groups.push_back(group_label(kind));
    out.current_group = view.current_group;
    out.sections = view.tabs;
    out.current_section = view.current_tab;
    out.status = view.status;
    out.hint = std::string(hint_line(view.draft.has_value()));
    out.footer = view.page_label;
    out.columns = view.columns;
    // As many rows as the grid ever shows, whatever the page holds: the
    // panel keeps its size from tab to tab and on the translation page.
    out.rows = std::max<std::uint64_t>(view.rows.size(), core::candidate::layout::visible_rows);
    for (const auto& row : view.rows) {
        for (const PanelCell& cell : row) {
            // An empty cell still takes a place in the list. Skipping it would shift each later
            // cell to a lower index and put the wrong one under the highlight.
            if (cell.empty) {
                out.cells.emplace_back();
            } else {
                out.cells.push_back(render::renderer::PanelCell{cell.text, cell.detail});
            }
        }
    }
    // Past the last cell: nothing is highlighted.
    out.selected_cell = view.highlighted.value_or(out.cells.size());
    // Without a selection both ends equal the cursor, giving an empty range: a cursor at 4 yields
    // 4 to 4. The mode is 1 only while a selection exists; without a draft it is the symbol mode
    // and the text fields keep their defaults.
    if (const auto& draft = view.draft) {
        out.mode = draft->selection ? 1 : 0;
        out.text = draft->text;
        out.placeholder = draft->placeholder;
        out.composition = draft->composition;
        out.caret = draft->cursor;
        out.selection_start = draft->selection ? draft->selection->first : draft->cursor;
        out.selection_end = draft->selection ? draft->selection->second : draft->cursor;
        for (const PanelCell& candidate : draft->candidates) out.candidates.push_back(candidate.text);
        out.selected = draft->highlight_offset;
    } else {
        out.mode = render::renderer::panel_symbol_mode;
    }
    return out;
}

}  // namespace veltrana::server::ui::panel
