/*
 * Answers the questions a theme node asks about the data being drawn: whether a condition holds
 * and what text a binding stands for. A root context covers the whole page, and the walk derives
 * narrower copies from it for one item or one status cell. Conditions go through matches, which
 * splits them into alternatives and hands each name to test. Contexts only refer to the render
 * data and the cells, so both must outlive every context made from them.
 */
#include "veltrana-render/renderer/context.hpp"

#include "veltrana-base/text/trim.hpp"

namespace veltrana::render::renderer {
namespace {

bool has_pieces(const RenderItem& item) { return !item.pieces.empty(); }

}  // namespace

NodeContext NodeContext::root(const RenderData& data, std::span<const StatusCell> cells) {
    NodeContext c;
    c.data = &data;
    c.cells = cells;
    return c;
}

NodeContext NodeContext::for_item(std::size_t index, std::size_t count) const {
    NodeContext c = *this;
    // An index out of range leaves a null item, so item names are then looked up as page-wide
    // ones.
    c.item = index < data->items.size() ? &data->items[index] : nullptr;
    c.item_index = index;
    c.item_count = count;
    return c;
}

NodeContext NodeContext::for_cell(std::size_t index) const {
    NodeContext c = *this;
    c.cell = index < cells.size() ? &cells[index] : nullptr;
    c.cell_index = index;
    c.cell_count = cells.size();
    return c;
}

// Looks a name up from the narrowest scope outwards: cell, item, then page. The same name can thus
// change meaning: "highlighted" asks about this item inside an item, but elsewhere asks whether
// the highlight points at an existing item.
bool NodeContext::test(std::string_view name) const {
    const RenderData& d = *data;
    if (cell) {
        if (name == "gear") return !cell->text;
        if (name == "emphasized") return cell->text && cell->emphasized;
        if (name == "first") return cell_index == 0;
        if (name == "last") return cell_index + 1 == cell_count;
    }
    if (item) {
        const std::size_t columns = d.columns;
        // In a grid, first and last refer to the row. With four columns, item 3 is last and item 4
        // is first; a short final row has no last item. Checking columns above zero avoids a
        // modulo by zero.
        if (name == "first") return in_grid && columns > 0 ? item_index % columns == 0 : item_index == 0;
        if (name == "last") return in_grid && columns > 0 ? (item_index + 1) % columns == 0 : item_index + 1 == item_count;
        if (name == "code") return item->code.has_value();
        if (name == "cloud") return item->cloud;
        if (name == "annotation") return has_pieces(*item) && !in_grid;
        if (name == "highlighted") return d.highlight && *d.highlight == item_index;
    }
    if (name == "highlighted") return d.highlight && *d.highlight < d.items.size();
    if (name == "candidates") return !d.items.empty();
    if (name == "annotations") {
        for (const RenderItem& i : d.items)
            if (has_pieces(i)) return true;
        return false;
    }
    if (name == "highlighted.annotation")
        return d.highlight && *d.highlight < d.items.size() && has_pieces(d.items[*d.highlight]);
    if (name == "page") return d.page_text.has_value();
    if (name == "page.previous") return d.has_previous_page;
    if (name == "page.next") return d.has_next_page;
    if (name == "preedit") return d.preedit.has_value();
    if (name == "trailing") return d.notice || d.sentence;
    // A notice hides the sentence, the same order in which text_of picks "trailing.text".
    if (name == "trailing.cloud") return !d.notice && d.sentence;
    if (name == "mode.scheme") return !d.scheme.empty();
    if (name == "mode.english") return d.english;
    if (name == "mode.traditional") return d.traditional;
    if (name == "mode.full_width") return d.full_width;
    // An unknown name is false, so its negation is true.
    return false;
}

bool NodeContext::matches(std::string_view when) const {
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = when.find('|', start);
        const std::string_view alt =
            base::text::trim(when.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        // The '!' negates its own alternative only. For a cloud item without a code, "!cloud |
        // code" is false on both sides, so the whole condition fails. An empty condition fails
        // too.
        const bool value = !alt.empty() && alt.front() == '!' ? !test(alt.substr(1)) : test(alt);
        if (value) return true;
        if (bar == std::string_view::npos) return false;
        start = bar + 1;
    }
}

// The returned views point into the data or the cell, so they must not be kept beyond either.
std::optional<std::string_view> NodeContext::text_of(std::string_view path) const {
    const RenderData& d = *data;
    if (path == "text") {
        // A cell without text falls through to the item, if the context has one.
        if (cell && cell->text) return *cell->text;
        if (item) return item->text;
        return std::nullopt;
    }
    // The "index" binding yields the item's label, not its position.
    if (path == "index") return item ? std::optional<std::string_view>(item->label) : std::nullopt;
    if (path == "code") return item && item->code ? std::optional<std::string_view>(*item->code) : std::nullopt;
    if (path == "page") return d.page_text ? std::optional<std::string_view>(*d.page_text) : std::nullopt;
    if (path == "mode.scheme") return d.scheme.empty() ? std::nullopt : std::optional<std::string_view>(d.scheme);
    if (path == "trailing.text") {
        if (d.notice) return *d.notice;
        if (d.sentence) return *d.sentence;
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace veltrana::render::renderer
