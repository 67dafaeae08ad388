// The symbol panel's translation box: the editor flowed by the toolkit's
// text-field flow, the numbered candidates under it, the status line, and
// the regions that turn a click in the editor into a caret position.

#include <algorithm>
#include <cmath>

#include "veltrana-base/text/utf8.hpp"
#include "veltrana-render/renderer/build.hpp"
#include "veltrana-render/renderer/panel.hpp"

namespace veltrana::render::renderer::panel::translate {
namespace {

using tessaline::Content;
using tessaline::NodeId;
namespace flow = tessaline::text_field::flow;
namespace text = tessaline::text;

// The byte offset of character `index`; the text's length at or past the end.
std::uint64_t byte_offset(std::string_view s, std::uint64_t index) {
    // Steps over whole decoded characters, so the result falls on a character boundary: in "a国b"
    // index 2 gives 1 + 3 = 4.
    std::size_t pos = 0;
    for (std::uint64_t n = 0; n < index && pos < s.size(); ++n) pos += base::text::decode_utf8(s, pos).length;
    return pos;
}

// Character indices of byte offsets, for many lookups in one text.
class CharacterIndex {
public:
    // Stores the start of each character in ascending order, which the binary search in of()
    // relies on.
    explicit CharacterIndex(std::string_view s) {
        for (std::size_t pos = 0; pos < s.size();) {
            starts_.push_back(pos);
            pos += base::text::decode_utf8(s, pos).length;
        }
    }
    // Characters that start before the offset; past the end counts as the end.
    std::uint64_t of(std::uint64_t offset) const {
        // For "a国b" the starts are 0, 1 and 4: offset 4 gives 2, offset 5 gives 3, and offset 2,
        // inside the second character, also gives 2.
        return static_cast<std::uint64_t>(std::lower_bound(starts_.begin(), starts_.end(), offset) - starts_.begin());
    }
    std::uint64_t count() const { return starts_.size(); }

private:
    std::vector<std::uint64_t> starts_;
};

// The line node that follows the caret in the flow's items holds it.
std::optional<NodeId> caret_line(const std::vector<flow::FlowItem>& items) {
    bool after_caret = false;
    for (const flow::FlowItem& item : items) {
        if (std::holds_alternative<flow::FlowItem::Caret>(item.value)) after_caret = true;
        if (const auto* line = std::get_if<flow::FlowItem::Line>(&item.value); line && after_caret) return line->node;
    }
    // Reached when the items hold no caret or no line comes after it.
    return std::nullopt;
}

// The position counts characters, not bytes; byte offsets from the flow go through CharacterIndex
// first.
HitRegion caret_region(std::uint64_t position, float x, float y, float width, float height) {
    return {HitTarget{PanelHit{PanelHit::Caret{position}}}, x, y, width, height};
}

}  // namespace

// Candidate rectangles are computed here, so their hit regions are pushed at once. Caret regions
// depend on where the flowed nodes end up in the scene, so this only returns the ids and items
// that translation_hit_regions needs to work them out.
tessaline::Result<TranslateLayout> build_translation_box(PanelBuild& build, const Renderer& r, float s,
                                                         tessaline::Fonts& fonts, const PanelView& view,
                                                         const TranslateStyles& styles, Rect grid, float footer_top) {
    const theme::PanelSpec& p = r.theme().panel;
    const float cell = p.cell * s;

    // 1-3: the editor's text flowed into lines.
    const tessaline::TextStyle box_style = text_style(r, resolve_font(r, p.wide_item_font), r.resolve_color(p.text), s);
    // The view counts characters while the flow takes byte offsets, so the caret and both
    // selection ends are converted.
    const std::uint64_t caret = byte_offset(view.text, view.caret);
    // Equal ends mean an empty selection. It stays collapsed at the caret unless the mode is 1 and
    // no composition is pending.
    std::uint64_t selection_start = caret, selection_end = caret;
    if (view.mode == 1 && view.composition.empty()) {
        selection_start = byte_offset(view.text, view.selection_start);
        selection_end = byte_offset(view.text, view.selection_end);
    }
    flow::FlowInput input;
    input.selection = fill_content(r, s, p.highlight, 2 * s);
    input.style = box_style;
    input.placeholder_style = styles.hint;
    input.text = view.text;
    input.preedit = view.composition;
    input.placeholder = view.placeholder;
    input.caret = caret;
    input.selection_start = selection_start;
    input.selection_end = selection_end;
    // The style's line height is scaled already.
    input.caret_size = {1.5f * s, box_style.line_height};
    input.caret_color = r.resolve_color(p.text);
    input.wrap = true;
    input.focused = true;
    auto flowed = flow::build(build.scene, input);
    if (!flowed) return base::err(flowed.error());

    // 4-5: the column of lines inside the clipping box.
    tessaline::layout::Style column_style;
    column_style.size.width = tessaline::layout::Dimension::length(grid.width);
    // Flexbox may shrink a child along its parent's main axis; zero keeps the column at its
    // natural size when the text outgrows the box.
    column_style.flex_shrink = 0;
    column_style.flex_direction = tessaline::layout::FlexDirection::Column;
    auto column = build.scene.add_node(column_style, Content::none(), flowed->lines);
    if (!column) return base::err(column.error());
    // Leaves room below for one candidate row and a gap. With a grid height of 200, a cell of 40
    // and s = 1 the box is 154 high; a grid too short for the row gives 0 instead of a negative
    // height.
    const float box_height = std::max(grid.height - cell - 6 * s, 0.0f);
    auto box = build.scene.add_node(placed_style(grid.x, std::nullopt, grid.y, std::pair{grid.width, box_height}),
                                    Content::none(), {*column});
    if (!box) return base::err(box.error());
    // Lines moved up to keep the caret in view are cut at the box's edge.
    build.scene.set_clip(*box, 0);
    build.nodes.push_back(*box);

    // 6: the candidates under the box, as many as fit.
    const float row_top = grid.y + grid.height - cell;
    // The height and digit width are measured once from fixed samples, so each number gets the
    // same slot whichever digit it shows.
    const float label_height = text::layout_text(fonts, "国", styles.label).height;
    const float digit_width = text::layout_text(fonts, "9", styles.label).width;
    float left = grid.x;
    for (std::size_t i = 0; i < view.candidates.size(); ++i) {
        const std::string& candidate = view.candidates[i];
        const tessaline::TextSize size = text::layout_text(fonts, candidate, box_style);
        // Padding, number, gap, text, padding. With s = 1, a digit 7 wide and a text 30 wide, the
        // item takes 8 + 7 + 3 + 30 + 8 = 56, and the next one starts 62 further right.
        const float item_width = 8 * s + digit_width + 3 * s + size.width + 8 * s;
        // Stops at the first candidate that does not fit, even if a shorter one follows, so the
        // shown numbers run on without a gap.
        if (left + item_width > grid.x + grid.width) break;
        // The highlight is added ahead of the number and the text that sit on it.
        if (i == view.selected) {
            auto h = add_box_node(build, {left, row_top, item_width, cell},
                                  fill_content(r, s, p.highlight, p.cell_radius * s));
            if (!h) return base::err(h.error());
        }
        auto number = add_text_node(build, std::to_string(i + 1), styles.label,
                                    {left + 8 * s, row_top + (cell - label_height) / 2, digit_width + 1, label_height});
        if (!number) return base::err(number.error());
        auto shown = add_text_node(build, candidate, box_style,
                                   {left + 8 * s + digit_width + 3 * s, row_top + (cell - size.height) / 2,
                                    size.width + 1, size.height});
        if (!shown) return base::err(shown.error());
        // The region carries the zero-based index while the label shows i + 1: the candidate
        // labelled 3 reports 2. The gap between items belongs to neither.
        build.regions.push_back(
            {HitTarget{PanelHit{PanelHit::Candidate{i}}}, left, row_top, item_width, cell});
        left += item_width + 6 * s;
    }

    // 7: the status line.
    const float status_width = std::min(text::layout_text(fonts, view.status, styles.current_tab).width, grid.width);
    auto status = add_text_node(build, view.status, styles.current_tab,
                                {grid.x, footer_top, status_width + 1, label_height});
    if (!status) return base::err(status.error());

    TranslateLayout layout;
    // Must be read before the next line moves the items out of the flow result.
    layout.caret_line = caret_line(flowed->items);
    layout.lines = std::move(flowed->items);
    layout.text = view.text;
    layout.box = *box;
    layout.column = *column;
    return layout;
}

// Regions come back from narrow to wide: slices around caret stops, then whole lines, then the
// box. A search that takes the first match therefore finds the closest caret position. All
// coordinates are relative to `root`.
tessaline::Result<std::vector<HitRegion>> translation_hit_regions(const TranslateLayout& layout,
                                                                  const tessaline::Scene& scene, NodeId root) {
    auto b = scene.offset_to_ancestor(layout.box, root);
    if (!b) return base::err(b.error());
    const CharacterIndex chars(layout.text);
    std::vector<HitRegion> runs, lines;
    for (const flow::FlowItem& item : layout.lines) {
        const NodeId* node = nullptr;
        if (const auto* run = std::get_if<flow::FlowItem::Run>(&item.value)) node = &run->node;
        else if (const auto* line = std::get_if<flow::FlowItem::Line>(&item.value)) node = &line->node;
        // Only runs and lines have an area to click; other items, such as the caret, give no
        // region.
        if (!node) continue;
        auto n = scene.offset_to_ancestor(*node, root);
        if (!n) return base::err(n.error());
        // Cuts the node to the visible part of the box: a line from 90 to 110 in a box that starts
        // at 100 keeps 100 to 110. A line scrolled out entirely has no height left and is skipped.
        const float top = std::max(n->y, b->y), bottom = std::min(n->y + n->height, b->y + b->height);
        if (!(bottom > top)) continue;
        if (const auto* run = std::get_if<flow::FlowItem::Run>(&item.value)) {
            const std::size_t k = run->stops.size();
            // Treats the stops as evenly spaced across the run, the first at its left edge and the
            // last at its right. Counting at least two stops keeps the divisor from being zero
            // when there is only one.
            const float v = n->width / static_cast<float>(std::max<std::size_t>(k, 2) - 1);
            for (std::size_t j = 0; j < k; ++j) {
                const float jf = static_cast<float>(j);
                // Each stop owns half a spacing on either side, so a click goes to the nearest
                // one. A run 30 wide with 4 stops has a spacing of 10 and gives the slices 0 to 5,
                // 5 to 15, 15 to 25 and 25 to 30; the outer two are cut at the run's edges.
                const float l = std::max(n->x + (jf - 0.5f) * v, n->x);
                const float rgt = std::min(n->x + (jf + 0.5f) * v, n->x + n->width);
                if (!(rgt > l)) continue;
                runs.push_back(caret_region(chars.of(run->stops[j]), l, top, rgt - l, bottom - top));
            }
        } else {
            const auto& line = std::get<flow::FlowItem::Line>(item.value);
            // A click on the line but beside its runs puts the caret at the line's end.
            lines.push_back(caret_region(chars.of(line.end), n->x, top, n->width, bottom - top));
        }
    }
    // Lines are collected apart and appended here, because one placed before a run would cover
    // that run's slices in a first-match search.
    runs.insert(runs.end(), lines.begin(), lines.end());
    // What is left of the box, such as the space under the last line, puts the caret at the end of
    // the text.
    runs.push_back(caret_region(chars.count(), b->x, b->y, b->width, b->height));
    return runs;
}

}  // namespace veltrana::render::renderer::panel::translate
