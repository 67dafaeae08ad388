/*
 * Draws the status bar and reports the right edge of each cell, from which a click position can be
 * matched to a cell. render_status_bar prepares the scale, fonts and renderer, then picks one of
 * two ways: tree_bar when the theme describes its own node tree, or builtin_bar, which measures
 * the cells and sets them side by side. Both return a frame without candidate regions, as the
 * edges take their place. The font chain is set before either runs because both measure text with
 * the same fonts object.
 */
#include "veltrana-render/renderer/status.hpp"

#include <cmath>

#include "veltrana-render/renderer/icons.hpp"

namespace veltrana::render::renderer {
namespace {

using tessaline::Content;
using tessaline::NodeId;
using tessaline::layout::Dimension;
using tessaline::layout::Style;

tessaline::Result<RenderedStatusBar> tree_bar(tessaline::Fonts& fonts, const std::vector<StatusCell>& cells,
                                              const StatusModes& modes, const Renderer& r, float scale) {
    // The tree builder takes its mode flags from RenderData, so an otherwise default one is filled
    // with the four modes.
    RenderData data;
    data.scheme = modes.scheme;
    data.english = modes.english;
    data.traditional = modes.traditional;
    data.full_width = modes.full_width;
    tessaline::Scene scene;
    BuildState state(scene, r, fonts, scale);
    auto root = build_tree(state, *r.theme().status.root, NodeContext::root(data, cells));
    if (!root) return base::err(root.error());
    auto size = scene.compute_layout(*root, fonts);
    if (!size) return base::err(size.error());
    std::vector<float> edges;
    // A running maximum keeps the edges from decreasing. A cell the theme does not draw repeats
    // the previous edge and so has zero width: right edges of 30, no node and 75 give 30, 30, 75.
    float m = 0;
    for (const auto& node : state.cell_nodes) {
        if (node) {
            auto rect = scene.offset_to_ancestor(*node, *root);
            if (!rect) return base::err(rect.error());
            m = std::fmax(m, rect->x + rect->width);
        }
        edges.push_back(m);
    }
    // Rounded up to whole pixels so that a fractional layout is not cut off at the right or
    // bottom.
    const float w = std::ceil(size->width), h = std::ceil(size->height);
    if (auto fits = check_window_size(w, h, default_work_area); !fits) return base::err(fits.error());
    // The last cell also takes the space right of it, such as the root's padding. If the last edge
    // is 75 and the bar is 82 wide, it becomes 82.
    if (!edges.empty()) edges.back() = std::fmax(edges.back(), w);
    auto image = tessaline::Scene::render_node_image(fonts, scene, *root, w, h, scale);
    if (!image) return base::err(image.error());
    return RenderedStatusBar{frame_of_image(*image), std::move(edges)};
}

tessaline::Result<RenderedStatusBar> builtin_bar(tessaline::Fonts& fonts, const std::vector<StatusCell>& cells,
                                                 const Renderer& r, float s) {
    const theme::StatusSpec& spec = r.theme().status;
    const status::StatusTextContext context{r, s, resolve_font(r, spec.font)};
    const float pad = spec.padding * s;
    std::vector<float> widths;
    for (const StatusCell& cell : cells) {
        // A cell without text shows the gear icon, so the icon size takes the place of a measured
        // text width.
        const float measure = cell.text ? tessaline::text::layout_text(fonts, *cell.text,
                                                                       status::cell_text_style(context, cell.emphasized))
                                              .width
                                        : spec.gear_size * s;
        widths.push_back(measure + 2 * pad);
    }
    float total = 0;
    for (float w : widths) total += w;
    if (!widths.empty()) {
        // The last cell absorbs the rounding so that the cells fill a whole number of pixels.
        // Widths of 30.5 and 20.25 total 50.75, which rounds up to 51, and the last becomes 20.5.
        // Without this a strip at the right edge would belong to no cell.
        widths.back() += std::ceil(total) - total;
    }
    // The padding is counted once for the height, half above and half below the centred line,
    // whereas each cell's width includes it on both sides.
    const float bar_height = std::ceil(context.metrics.line_height * s + pad);
    if (auto fits = check_window_size(std::ceil(total), bar_height, default_work_area); !fits)
        return base::err(fits.error());

    tessaline::Scene scene;
    std::vector<NodeId> cell_nodes;
    // Passing i > 0 gives each cell but the first a separator on its left edge, so n cells show n
    // - 1 separators.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        auto id = status::add_status_cell(scene, cells[i], context, i > 0, widths[i], bar_height);
        if (!id) return base::err(id.error());
        cell_nodes.push_back(*id);
    }
    auto root = scene.add_node(Style{}, solid_box(r.resolve_color(spec.background), spec.radius * s), cell_nodes);
    if (!root) return base::err(root.error());
    scene.set_shadows(*root, section_shadows(spec.effects, r, s));
    auto size = scene.compute_layout(*root, fonts);
    if (!size) return base::err(size.error());
    std::vector<float> edges;
    float sum = 0;
    // Turns widths into cumulative edges: 30.5 and 20.5 give 30.5 and 51.
    for (float w : widths) edges.push_back(sum += w);
    auto image = tessaline::Scene::render_node_image(fonts, scene, *root, std::ceil(total), bar_height, s);
    if (!image) return base::err(image.error());
    return RenderedStatusBar{frame_of_image(*image), std::move(edges)};
}

}  // namespace

namespace status {

// Shared by the measuring pass and the node built for the cell, so the width reserved for a text
// matches the style it is drawn in.
tessaline::TextStyle cell_text_style(const StatusTextContext& context, bool emphasized) {
    const theme::StatusSpec& spec = context.renderer.theme().status;
    return text_style(context.renderer, context.metrics,
                      context.renderer.resolve_color(emphasized ? spec.emphasized : spec.normal), context.scale);
}

tessaline::Result<NodeId> add_status_cell(tessaline::Scene& scene, const StatusCell& cell,
                                          const StatusTextContext& context, bool not_first, float cell_width,
                                          float bar_height) {
    const theme::StatusSpec& spec = context.renderer.theme().status;
    const float s = context.scale;
    std::vector<NodeId> children;
    if (not_first) {
        Style sep;
        // Absolute placement takes the separator out of the flow, so it uses no width and the text
        // or icon stays centred in the whole cell.
        sep.position = tessaline::layout::Position::Absolute;
        sep.inset.left = Dimension::length(0);
        // Insets at both top and bottom set the height without an explicit size. With a padding of
        // 8 at scale 1, a bar 30 high gets a separator of 22.
        sep.inset.top = Dimension::length(spec.padding * s / 2);
        sep.inset.bottom = Dimension::length(spec.padding * s / 2);
        sep.size.width = Dimension::length(spec.separator_width * s);
        auto id = scene.add_node(sep, solid_box(context.renderer.resolve_color(spec.separator)), {});
        if (!id) return id;
        children.push_back(*id);
    }
    if (!cell.text) {
        Style gear;
        gear.size = {Dimension::length(spec.gear_size * s), Dimension::length(spec.gear_size * s)};
        auto id = scene.add_node(gear, Content::icon(icons::gear(), bounded_glyph_size(spec.gear_size * s),
                                                     context.renderer.resolve_color(spec.gear)),
                                 {});
        if (!id) return id;
        children.push_back(*id);
    } else {
        auto id = scene.add_node(Style{}, Content::text(*cell.text, cell_text_style(context, cell.emphasized)), {});
        if (!id) return id;
        children.push_back(*id);
    }
    Style c;
    // The size is fixed from the measuring pass and not left to the layout, so the drawn cells
    // agree with the edges reported to the caller.
    c.size = {Dimension::length(cell_width), Dimension::length(bar_height)};
    c.align_items = tessaline::layout::Align::Center;
    c.justify_content = tessaline::layout::Distribute::Center;
    return scene.add_node(c, Content::none(), children);
}

}  // namespace status

tessaline::Result<RenderedStatusBar> render_status_bar(tessaline::Fonts& fonts, const std::vector<StatusCell>& cells,
                                                       const StatusModes& modes, const Renderer& renderer,
                                                       float scale) {
    // Bounded once here, so both drawing paths can multiply by the scale without checking it
    // again.
    scale = bounded_scale(scale);
    fonts.set_family_chain(renderer.family_table());
    // The font size overrides for candidates and annotations are dropped, so those settings do not
    // resize the status bar.
    const Renderer own = renderer.with_font_sizes(std::nullopt, std::nullopt);
    if (own.theme().status.root) return tree_bar(fonts, cells, modes, own, scale);
    return builtin_bar(fonts, cells, own, scale);
}

}  // namespace veltrana::render::renderer
