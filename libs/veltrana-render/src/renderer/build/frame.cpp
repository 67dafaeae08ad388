// Frames: plain flex containers, the candidate table (one grid row per
// candidate, one column per kind of cell) and the candidate grid.

#include <algorithm>
#include <cmath>

#include "veltrana-base/text/utf8.hpp"
#include "veltrana-render/renderer/build.hpp"
#include "veltrana-render/renderer/text.hpp"

namespace veltrana::render::renderer {
namespace {

using tessaline::Content;
using tessaline::NodeId;
using tessaline::layout::Align;
using tessaline::layout::Dimension;
using tessaline::layout::Distribute;
using tessaline::layout::GridLine;
using tessaline::layout::GridPlacement;
using tessaline::layout::Style;
using tessaline::layout::Track;

template <class ColorOf>
std::vector<tessaline::GradientStop> resolve_stops(const std::vector<theme::StopSpec>& stops, ColorOf color_of) {
    std::vector<tessaline::GradientStop> out;
    const std::size_t n = stops.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A stop without a position is spread evenly by its index in the whole list, whatever
        // positions its neighbours give: three stops get 0, 0.5 and 1. Taking at least 2 for the
        // count keeps a single stop from dividing by zero and puts it at 0.
        const float at = stops[i].position.value_or(static_cast<float>(i) /
                                                    static_cast<float>(std::max<std::size_t>(n, 2) - 1));
        out.push_back({color_of(stops[i].color), at});
    }
    return out;
}

tessaline::Insets insets_of(const std::optional<std::array<float, 4>>& slice) {
    if (!slice) return {};
    return {(*slice)[0], (*slice)[1], (*slice)[2], (*slice)[3]};
}

// Null for any node that is not a repeat bound to "candidates"; table_rows and candidate_grid both
// use this to decide whether a child concerns them.
const theme::RepeatNode* candidate_repeat(const theme::NodeSpec& node) {
    const auto* r = node.kind.as<theme::RepeatNode>();
    return r && r->bind == "candidates" ? r : nullptr;
}

// The pointer refers to the entry in the component map, so it is usable only while that entry
// lives. Null means that the name is not defined.
const theme::NodeSpec* find_component(const Renderer& renderer, const std::string& name) {
    const auto& components = renderer.theme().components;
    const auto it = components.find(name);
    return it == components.end() ? nullptr : &it->second;
}

tessaline::Result<void> restyle(BuildState& state, NodeId id, GridPlacement row, GridPlacement column, bool stretch) {
    return state.scene.restyle_node(id, row, column, stretch);
}

// The rows of a table frame from one candidate repeat; the column count is
// the largest reached.
tessaline::Result<void> table_rows(BuildState& state, const theme::NodeSpec& repeat_node, const NodeContext& context,
                                   std::vector<NodeId>& cells, std::size_t& columns) {
    // A condition that does not hold, another kind of child, an unknown component, a component
    // that is not a frame and an empty candidate list all add no rows and count as success.
    if (repeat_node.when && !context.matches(*repeat_node.when)) return {};
    const auto* repeat = candidate_repeat(repeat_node);
    if (!repeat) return {};
    const theme::NodeSpec* comp = find_component(state.renderer, repeat->component);
    const auto* frame = comp ? comp->kind.as<theme::FrameNode>() : nullptr;
    const std::size_t n = context.data->items.size();
    if (!frame || n == 0) return {};
    for (std::size_t i = 0; i < n; ++i) {
        // Grid lines count from 1. With five candidates the first goes to row 1, or to row 5 when
        // the list is reversed; only the row changes, while the cells are still built in item
        // order.
        const auto row = static_cast<std::int32_t>(context.data->reversed ? n - i : i + 1);
        std::size_t counter = 0;
        std::vector<NodeId> group;
        const NodeContext item_context = context.for_item(i, n);
        // Only the children of the component's frame are built, as the cells of the row. The frame
        // itself makes no node, so its own fill and border do not appear.
        for (const theme::NodeSpec& child : frame->children) {
            std::vector<NodeId> made;
            auto built = build_node(state, child, item_context, theme::BoxSpec{}, made);
            if (!built) return built;
            // One child may make several nodes, and each of them takes a column of its own, so
            // columns are counted by node and not by child.
            for (NodeId id : made) {
                GridPlacement column;
                const bool spans = child.box.span_row;
                if (spans) {
                    // Line -1 is the end of the explicit columns, so the node covers the whole
                    // row, including the trailing column that build_frame adds. It takes no column
                    // number and stays out of the group, and the cells of the same row are placed
                    // over the same area.
                    column = {GridLine::at(1), GridLine::at(-1)};
                } else {
                    ++counter;
                    column = {GridLine::at(static_cast<std::int32_t>(counter)), GridLine::auto_()};
                    group.push_back(id);
                }
                auto r = restyle(state, id, {GridLine::at(row), GridLine::auto_()}, column, spans);
                if (!r) return r;
                // Records which candidate each node belongs to, by its index in the items and not
                // by its row.
                state.candidate_nodes.emplace_back(i, id);
                cells.push_back(id);
            }
        }
        state.scene.add_node_group(std::move(group));
        // The caller passes the same counter for every child of the frame, so the widest row of
        // them all sets the number of columns.
        columns = std::max(columns, counter);
    }
    return {};
}

// The candidate grid standing in for a repeat over candidates; false when
// the repeat is to be built the ordinary way.
tessaline::Result<bool> candidate_grid(BuildState& state, const theme::NodeSpec& repeat_node,
                                       const theme::BoxSpec& frame_box, const NodeContext& context,
                                       std::vector<NodeId>& children) {
    const auto* repeat = candidate_repeat(repeat_node);
    const RenderData& data = *context.data;
    // Returning false adds nothing to children and leaves the child to build_node. A column count
    // of 0 has to be caught here because the count is a divisor below.
    if (!repeat || data.columns == 0) return false;
    if (repeat_node.when && !context.matches(*repeat_node.when)) return false;
    const theme::NodeSpec* comp = find_component(state.renderer, repeat->component);
    if (!comp || state.component_depth >= max_component_depth) return false;
    const std::size_t c = data.columns;

    // The fitted items stand in for the frame's own while the grid is built.
    RenderData fitted = data;
    // Works on a copy, so the shortened texts are seen by the grid's nodes only and the frame's
    // own data stays as it was.
    fitted.items = fit_grid_items(data.items, c, data.column_ems);
    NodeContext grid_context = context;
    // This points to a local, so grid_context and the contexts made from it must not be kept after
    // this function returns.
    grid_context.data = &fitted;
    grid_context.in_grid = true;

    const float base = style_metrics(state.renderer, "candidate").value_or(TextMetrics{}).size;
    // Pixels per em of candidate text. With a size of 16, a font scale of 1 and a state scale of 2
    // it is 32, so a column of 4 em is at least 128 pixels wide.
    const float font_px = base * font_scale(state.renderer, "candidate") * state.scale;

    std::vector<NodeId> cells;
    const std::size_t n = fitted.items.size();
    // Counts the component being built, so that nested ones reach the limit tested above. Every
    // way out of the loop has to undo it, which is why the error returns below decrement it too.
    ++state.component_depth;
    for (std::size_t i = 0; i < n; ++i) {
        const RenderItem& item = fitted.items[i];
        // An item with neither text nor label makes no node but still uses up its index, so its
        // cell stays empty and the items after it keep their places.
        if (item.text.empty() && item.label.empty()) continue;
        std::vector<NodeId> made;
        auto built = build_node(state, *comp, grid_context.for_item(i, n), repeat_node.box, made);
        if (!built) {
            --state.component_depth;
            return base::err(built.error());
        }
        for (NodeId id : made) {
            // Cells fill row by row: with 3 columns, item 4 goes to row 4 / 3 + 1 = 2 and column 4
            // % 3 + 1 = 2.
            auto r = restyle(state, id, {GridLine::at(static_cast<std::int32_t>(i / c + 1)), GridLine::auto_()},
                             {GridLine::at(static_cast<std::int32_t>(i % c + 1)), GridLine::auto_()}, false);
            if (!r) {
                --state.component_depth;
                return base::err(r.error());
            }
            state.candidate_nodes.emplace_back(i, id);
            cells.push_back(id);
        }
    }
    --state.component_depth;

    Style grid;
    grid.display = tessaline::layout::Display::Grid;
    for (std::size_t k = 0; k < c; ++k) {
        // A column without a measured width has a minimum of 0 and is sized by its content alone.
        const float min = k < data.column_ems.size() ? data.column_ems[k] * font_px : 0;
        grid.grid_template_columns.push_back(Track::minmax(Dimension::length(min), Track::Max::Auto, 0));
    }
    // The frame's gap applies to one axis only here, where style_from_box sets it on both.
    grid.gap = {frame_box.gap.value_or(0) * state.scale, 0};
    grid.align_items = Align::Start;
    grid.justify_items = Align::Start;
    grid.align_content = Distribute::Start;
    auto id = state.scene.add_node(std::move(grid), Content::none(), cells);
    if (!id) return base::err(id.error());
    // Only the grid node joins the frame's children; the cells already belong to the grid.
    children.push_back(*id);
    return true;
}

}  // namespace

namespace {

template <class ColorOf>
tessaline::Fill fill_of(const Renderer& renderer, float scale, const theme::FillSpec& fill, ColorOf color_of) {
    tessaline::Fill out;
    if (const theme::ColorSpec* c = fill.color()) {
        out.value = tessaline::Fill::Solid{color_of(*c)};
    } else if (const auto* l = std::get_if<theme::LinearFill>(&fill.value)) {
        out.value = tessaline::Fill::Linear{l->angle, resolve_stops(l->stops, color_of)};
    } else if (const auto* r = std::get_if<theme::RadialFill>(&fill.value)) {
        out.value = tessaline::Fill::Radial{r->radial[0], r->radial[1], resolve_stops(r->stops, color_of)};
    } else if (const auto* image = std::get_if<theme::ImageFill>(&fill.value)) {
        // The path is looked up as an SVG first and as a PNG second. When neither is found, the
        // result stays a default Fill and no error is raised.
        if (auto svg = renderer.svg_asset(image->image)) {
            out.value = tessaline::Fill::Svg{std::move(svg), image->slice.has_value(), 1, insets_of(image->slice)};
        } else if (auto png = renderer.png_asset(image->image)) {
            // The image's scale is divided by the interface scale, so an image of scale 2 shown at
            // scale 2 gets 1. The SVG branch passes a fixed 1 instead.
            out.value = tessaline::Fill::Image{std::move(png), image->slice.has_value(), image->scale / scale,
                                               insets_of(image->slice)};
        }
    }
    return out;
}

}  // namespace

tessaline::Fill resolve_fill(const Renderer& renderer, float scale, const theme::FillSpec& fill,
                             const NodeContext& context) {
    return fill_of(renderer, scale, fill,
                   [&](const theme::ColorSpec& c) { return resolve_color(c, context, renderer); });
}

tessaline::Fill section_fill(const Renderer& renderer, float scale, const theme::FillSpec& fill) {
    return fill_of(renderer, scale, fill, [&](const theme::ColorSpec& c) { return section_color(c, renderer); });
}

tessaline::Result<void> build_frame(BuildState& state, const theme::NodeSpec& node, const theme::BoxSpec& box,
                                    const NodeContext& context, std::vector<NodeId>& children) {
    const auto* frame = node.kind.as<theme::FrameNode>();
    if (!frame) return {};
    const Renderer& r = state.renderer;

    // 1-2: the fill (a material's tint in place of the window root's own).
    std::optional<theme::FillSpec> fill = frame->fill;
    float radius = frame->radius;
    // The first frame built while a root fill is pending takes it. It must be taken and cleared
    // before the children are built, or a nested frame would take it as well.
    const bool took_root_fill = state.pending_root_fill.has_value();
    if (took_root_fill) {
        const PendingRootFill pending = std::move(*state.pending_root_fill);
        // Moving out of the optional leaves it engaged, so it has to be reset explicitly.
        state.pending_root_fill.reset();
        // The frame's own fill is dropped even when there is no tint, which leaves the frame
        // without a fill. Its border is still drawn, with the overridden radius if there is one.
        fill.reset();
        if (pending.tint) fill = theme::FillSpec{*pending.tint};
        if (pending.radius_override) radius = *pending.radius_override;
        state.root_radius = radius * state.scale;
    }
    Content content = Content::none();
    // Without a fill or a border the frame is a pure container and its radius has no content to
    // apply to.
    if (fill || frame->border) {
        tessaline::BoxContent b;
        if (fill) b.fill = resolve_fill(r, state.scale, *fill, context);
        b.radius = radius * state.scale;
        if (frame->border)
            b.border = tessaline::Border{frame->border->width * state.scale, resolve_color(frame->border->color, context, r)};
        content = Content::box(std::move(b));
    }

    // 3: the container.
    Style style = style_from_box(box, state.scale);
    style.display = tessaline::layout::Display::Flex;
    style.align_items = Align::Start;
    style.flex_direction = frame->direction == theme::Direction::Column ? tessaline::layout::FlexDirection::Column
                                                                         : tessaline::layout::FlexDirection::Row;

    // 4: the children.
    std::vector<NodeId> kids;
    if (frame->table) {
        std::size_t columns = 0;
        // In a table only repeats over candidates produce cells; other children are passed over by
        // table_rows.
        for (const theme::NodeSpec& child : frame->children) {
            auto built = table_rows(state, child, context, kids, columns);
            if (!built) return built;
        }
        style.display = tessaline::layout::Display::Grid;
        style.grid_template_columns.assign(columns, Track::minmax_auto());
        // The extra last column takes the width left over, so the cell columns are not stretched
        // while spanning nodes still reach the frame's edge. Three cell columns make four tracks.
        style.grid_template_columns.push_back(Track::minmax(Dimension::auto_(), Track::Max::Fraction, 1));
        // The row height is a minimum that follows the candidate font scale: 24 at a font scale of
        // 1.5 and a state scale of 2 gives 72 pixels. A taller cell makes its row grow.
        const float row_px = frame->table->row_height * font_scale(r, "candidate") * state.scale;
        style.grid_auto_rows = {Track::minmax(Dimension::length(row_px), Track::Max::Auto, 0)};
        style.align_items = Align::Start;
        style.justify_items = Align::Start;
        style.align_content = Distribute::Start;
        style.justify_content = Distribute::Start;
    } else {
        for (const theme::NodeSpec& child : frame->children) {
            // The grid is tried first for each child. True means that its node is already in kids,
            // so building the child again would show the candidates twice.
            auto grid = candidate_grid(state, child, box, context, kids);
            if (!grid) return base::err(grid.error());
            if (*grid) continue;
            auto built = build_node(state, child, context, theme::BoxSpec{}, kids);
            if (!built) return built;
        }
    }

    // 5-8.
    auto id = state.scene.add_node(std::move(style), std::move(content), kids);
    if (!id) return base::err(id.error());
    if (box.opacity && *box.opacity < 1) state.scene.set_opacity(*id, *box.opacity);
    // A frame that took the root fill gets no shadows from its own effects, though its opacity
    // still applies.
    if (box.effects && !took_root_fill) state.scene.set_shadows(*id, shadows_of(*box.effects, context, r, state.scale));
    children.push_back(*id);
    return {};
}

// Changes the text and keeps the diff ranges that still fit it. The shared prefix must be measured
// before the text is assigned. Going from "abcdef" to "abcx" it is 3 bytes, so a range ending at 3
// stays and one ending at 5 is removed.
void replace_text(RenderItem& item, std::string text) {
    const std::size_t common =
        static_cast<std::size_t>(std::mismatch(item.text.begin(), item.text.end(), text.begin(), text.end()).first -
                                 item.text.begin());
    auto on_boundary = [&](std::size_t at) {
        // Two different characters can share their first bytes, so the common prefix may end
        // inside a character; a range ending at such a UTF-8 continuation byte is removed. The
        // size test comes first so that the end of the text is not read as a byte.
        return at <= text.size() && (at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80);
    };
    std::erase_if(item.diff, [&](const auto& range) { return range.second > common || !on_boundary(range.second); });
    item.text = std::move(text);
}

std::vector<RenderItem> fit_grid_items(const std::vector<RenderItem>& items, std::size_t columns,
                                       const std::vector<float>& column_ems) {
    std::vector<RenderItem> out = items;
    if (columns == 0) return out;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // This must match the column that candidate_grid gives the same index, or texts would be
        // cut to another column's width.
        const std::size_t col = i % columns;
        // A column without a width allows 4 em, and a cloud item has 1.1 em less than its column:
        // 5 em leaves 3.9. The text is replaced only when ellipsize_ems returns one.
        float allowed = col < column_ems.size() ? column_ems[col] : 4.0f;
        if (out[i].cloud) allowed -= 1.1f;
        if (auto shorter = ellipsize_ems(out[i].text, allowed)) replace_text(out[i], std::move(*shorter));
    }
    return out;
}

}  // namespace veltrana::render::renderer
