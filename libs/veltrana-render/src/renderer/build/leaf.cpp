// Text, icon, composition and annotation nodes.

#include <cmath>

#include "veltrana-render/renderer/build.hpp"
#include "veltrana-render/renderer/icons.hpp"
#include "veltrana-render/renderer/text.hpp"

namespace veltrana::render::renderer {
namespace {

using tessaline::Content;
using tessaline::NodeId;
using tessaline::layout::Dimension;
using tessaline::layout::Style;
using LeafResult = tessaline::Result<std::optional<NodeId>>;

// The width returned here is still unscaled. text_style multiplies it by the scale and leaves the
// outline off when the product is not above zero.
std::optional<std::pair<float, tessaline::Color>> outline_of(const std::optional<theme::BorderSpec>& stroke,
                                                            const NodeContext& context, const Renderer& renderer) {
    if (!stroke) return std::nullopt;
    return std::pair{stroke->width, resolve_color(stroke->color, context, renderer)};
}

// Adds the leaf's node and gives it its opacity and shadows.
LeafResult add_leaf(BuildState& state, Style style, Content content, const std::vector<NodeId>& children,
                    const theme::BoxSpec& box, const NodeContext& context) {
    auto id = state.scene.add_node(std::move(style), std::move(content), children);
    if (!id) return base::err(id.error());
    finish_box(state, *id, box, context);
    return std::optional<NodeId>(*id);
}

// A binding takes precedence over literal text: when a node has a binding whose value is absent,
// its literal text is not used as a fallback. Having no text is not an error; the result is a
// success holding an empty optional, and build_node then adds no child.
LeafResult text_leaf(BuildState& state, const theme::TextNode& t, const NodeContext& context,
                     const theme::BoxSpec& box) {
    std::optional<std::string_view> text;
    if (t.bind) text = context.text_of(*t.bind);
    else if (t.text) text = *t.text;
    if (!text) return std::optional<NodeId>{};
    const Renderer& r = state.renderer;
    const tessaline::Color color = resolve_color(t.color, context, r);
    const auto style =
        text_style(r, resolve_font(r, t.font), color, state.scale, outline_of(t.stroke, context, r));
    Content content = Content::text(std::string(*text), style);
    // Only text bound to "text" is split into coloured spans. A node bound to anything else, or an
    // item whose diff is empty, keeps the single-colour content made above.
    if (t.bind && *t.bind == "text" && t.diff && context.item && !context.item->diff.empty()) {
        content = Content::spans(std::string(*text),
                                 diff_spans(text->size(), context.item->diff, color, resolve_color(*t.diff, context, r)),
                                 style);
    }
    return add_leaf(state, style_from_box(box, state.scale), std::move(content), {}, box, context);
}

LeafResult icon_leaf(BuildState& state, const theme::IconNode& icon, const NodeContext& context,
                     const theme::BoxSpec& box) {
    Style style = style_from_box(box, state.scale);
    // Scaling comes before bounding, so the limit applies to final pixels. An icon of size 12 at
    // scale 1.5 becomes 18 pixels, and a result that is not finite becomes 0.
    const float px = bounded_glyph_size(icon.size * state.scale);
    // Each axis falls back to the glyph size separately. A theme that sets only the width keeps
    // that width and gets px as its height; the glyph itself is still given px.
    if (!box.width) style.size.width = Dimension::length(px);
    if (!box.height) style.size.height = Dimension::length(px);
    return add_leaf(state, std::move(style),
                    Content::icon(icons::builtin(icon.icon), px, resolve_color(icon.color, context, state.renderer)),
                    {}, box, context);
}

// Builds a row from one text node per segment, then a spacer, then the caret laid over them. Each
// child must be in the scene before the row that lists it, and the row must exist before its caret
// stops can be recorded against its id.
LeafResult preedit_leaf(BuildState& state, const theme::PreeditNode& p, const NodeContext& context,
                        const theme::BoxSpec& box) {
    const auto& preedit = context.data->preedit;
    // Without a preedit the node still appears as an empty box with its own style, unlike a text
    // leaf without text, which adds nothing. No caret is recorded in this case.
    if (!preedit) return add_leaf(state, style_from_box(box, state.scale), Content::none(), {}, box, context);
    const Renderer& r = state.renderer;
    const TextMetrics metrics = resolve_font(r, p.font);
    const auto outline = outline_of(p.stroke, context, r);
    const tessaline::Color typed = resolve_color(p.typed, context, r);
    // Font metrics and outline are the same for every kind, so segments differ only in colour and
    // decoration. Rest and AuxCode share a colour, as do Typed and Underlined, which leaves
    // decoration as the only thing that tells each pair apart.
    auto style_for = [&](PreeditKind kind) {
        switch (kind) {
            case PreeditKind::Typed: return text_style(r, metrics, typed, state.scale, outline, 2);
            case PreeditKind::Rest: return text_style(r, metrics, resolve_color(p.rest, context, r), state.scale, outline, 2);
            case PreeditKind::Corrected:
                return text_style(r, metrics, resolve_color(p.struck, context, r), state.scale, outline, 0);
            case PreeditKind::AuxCode:
                return text_style(r, metrics, resolve_color(p.rest, context, r), state.scale, outline, 1);
            case PreeditKind::Underlined: return text_style(r, metrics, typed, state.scale, outline, 1);
        }
        // Reached only when the value matches none of the cases; it keeps a return on every path
        // of the lambda.
        return text_style(r, metrics, typed, state.scale, outline, 2);
    };
    std::vector<NodeId> children;
    for (const PreeditSegment& segment : preedit->segments) {
        auto id = state.scene.add_node(Style{}, Content::text(segment.text, style_for(segment.kind)), {});
        if (!id) return base::err(id.error());
        children.push_back(*id);
    }
    // The caret is positioned absolutely and takes no room in the row. The spacer, as wide as the
    // caret and of zero height, reserves that room, so a caret after the last segment still fits
    // inside the row's content width.
    const float caret_width = p.caret.width * state.scale;
    Style spacer;
    spacer.size = {Dimension::length(caret_width), Dimension::length(0)};
    auto spacer_id = state.scene.add_node(spacer, Content::none(), {});
    if (!spacer_id) return base::err(spacer_id.error());
    children.push_back(*spacer_id);

    const auto typed_style = style_for(PreeditKind::Typed);
    // The text before the caret is measured as one run in the typed style. That style already
    // carries the scale, so the width serves as the left inset without another multiplication.
    const float before = tessaline::text::layout_text(state.fonts, preedit_text_before_caret(*preedit), typed_style).width;
    Style caret;
    caret.position = tessaline::layout::Position::Absolute;
    caret.inset.left = Dimension::length(before);
    caret.inset.top = Dimension::length(0);
    // The line height of the style is scaled already.
    caret.size = {Dimension::length(caret_width), Dimension::length(typed_style.line_height)};
    auto caret_id = state.scene.add_node(caret, solid_box(resolve_color(p.caret.color, context, r)), {});
    if (!caret_id) return base::err(caret_id.error());
    children.push_back(*caret_id);

    Style row = style_from_box(box, state.scale);
    row.flex_direction = tessaline::layout::FlexDirection::Row;
    auto node = add_leaf(state, std::move(row), Content::none(), children, box, context);
    if (!node) return node;
    // On success add_leaf returns a filled optional, so both dereferences are valid here. The
    // stops are computed with the same typed style that placed the caret, which keeps the two in
    // agreement.
    state.caret.emplace(**node, caret_stops(preedit_text(*preedit), typed_style, state.fonts));
    return node;
}

// First picks the item by binding, then lays its pieces out in a row. An item left with no pieces
// to show still yields an empty row, while a missing item yields no node.
LeafResult annotation_leaf(BuildState& state, const theme::AnnotationNode& a, const NodeContext& context,
                           const theme::BoxSpec& box) {
    const RenderData& data = *context.data;
    const RenderItem* item = nullptr;
    std::optional<std::size_t> index;
    if (a.bind == "annotation") {
        // Grid cells never show their own annotation. NodeContext::test applies the same rule to
        // the "annotation" condition, so the two must change together.
        if (!context.item || context.in_grid) return std::optional<NodeId>{};
        item = context.item;
        index = context.item_index;
    } else if (a.bind == "highlighted.annotation") {
        // This binding needs no item in the context, as it reads the highlight from the data. The
        // range check must come before the indexing below, because a highlight can be set while
        // the item list is shorter.
        if (!data.highlight || *data.highlight >= data.items.size()) return std::optional<NodeId>{};
        item = &data.items[*data.highlight];
        index = *data.highlight;
    } else {
        return std::optional<NodeId>{};
    }
    const Renderer& r = state.renderer;
    const TextMetrics metrics = resolve_font(r, a.font);
    const auto outline = outline_of(a.stroke, context, r);
    auto color_of = [&](theme::ToneFilter tone) {
        switch (tone) {
            case theme::ToneFilter::Gloss:
            case theme::ToneFilter::Code: return resolve_color(a.gloss, context, r);
            case theme::ToneFilter::Fresh: return resolve_color(a.fresh, context, r);
            case theme::ToneFilter::Faint: return resolve_color(a.faint, context, r);
            // Pos and Separator colours are optional in the theme and fall back to the faint
            // colour.
            case theme::ToneFilter::Pos: return resolve_color(a.pos ? *a.pos : a.faint, context, r);
            case theme::ToneFilter::Separator: return resolve_color(a.separator ? *a.separator : a.faint, context, r);
        }
        return resolve_color(a.faint, context, r);
    };
    std::vector<NodeId> children;
    for (const ShownPiece& shown : annotation_pieces(item->pieces, a.tones, a.senses)) {
        const auto style = text_style(r, metrics, color_of(shown.piece->tone), state.scale, outline, 2);
        auto id = state.scene.add_node(Style{}, Content::text(shown.piece->text, style), {});
        if (!id) return base::err(id.error());
        children.push_back(*id);
        // Separators and codes are drawn but not recorded as sense nodes. Pieces sharing a sense
        // each add their own entry, so one sense can map to several nodes.
        if (index && shown.piece->tone != theme::ToneFilter::Separator && shown.piece->tone != theme::ToneFilter::Code)
            state.sense_nodes.emplace_back(*index, shown.sense, *id);
    }
    Style row = style_from_box(box, state.scale);
    row.flex_direction = tessaline::layout::FlexDirection::Row;
    return add_leaf(state, std::move(row), Content::none(), children, box, context);
}

}  // namespace

// Frames, uses and repeats are handled by build_node before it gets here. A kind that matches none
// of these four gives an empty optional, not an error.
tessaline::Result<std::optional<NodeId>> build_leaf(BuildState& state, const theme::NodeSpec& node,
                                                    const NodeContext& context, const theme::BoxSpec& box) {
    if (const auto* t = node.kind.as<theme::TextNode>()) return text_leaf(state, *t, context, box);
    if (const auto* i = node.kind.as<theme::IconNode>()) return icon_leaf(state, *i, context, box);
    if (const auto* p = node.kind.as<theme::PreeditNode>()) return preedit_leaf(state, *p, context, box);
    if (const auto* a = node.kind.as<theme::AnnotationNode>()) return annotation_leaf(state, *a, context, box);
    return std::optional<NodeId>{};
}

}  // namespace veltrana::render::renderer
