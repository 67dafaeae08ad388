/*
 * Keeps the node tree with a visual record beside each node, found by the node's slot, and runs
 * layout over it. The set methods do nothing for an unknown node, while methods that return a
 * result report it. Layout measures text through a callback and stores the sizes; the baseline
 * search reads them to line up grouped nodes, which get a larger top margin before a second pass.
 * A change of transition state also drops cached shadows that depend on the node.
 */
#include "tessaline/scene/scene.hpp"

#include <cmath>
#include <functional>
#include <unordered_set>

#include "veltrana-base/numbers/round.hpp"

namespace tessaline {

using veltrana::base::err;

const TextStyle* Content::text_style() const {
    if (auto* t = std::get_if<Text>(&value)) return &t->style;
    if (auto* s = std::get_if<Spans>(&value)) return &s->style;
    return nullptr;
}

std::string_view Content::text_string() const {
    if (auto* t = std::get_if<Text>(&value)) return t->text;
    if (auto* s = std::get_if<Spans>(&value)) return s->text;
    return {};
}

std::optional<Color> Content::color() const {
    if (auto* b = std::get_if<BoxContent>(&value)) {
        // Only a solid fill has one colour to give; a box with a gradient or an image reports
        // none.
        if (auto* solid = std::get_if<Fill::Solid>(&b->fill.value)) return solid->color;
        return std::nullopt;
    }
    if (const TextStyle* s = text_style()) return s->color;
    if (auto* i = std::get_if<IconContent>(&value)) return i->color;
    return std::nullopt;
}

std::size_t ImageKeyHash::operator()(const ImageKey& k) const {
    std::size_t h = std::hash<std::uint64_t>{}(k.kind);
    // The running hash feeds into each step, so the order of the fields counts and swapped x and y
    // values do not simply cancel out.
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(std::hash<std::uint64_t>{}(k.detail));
    mix(std::hash<std::uint64_t>{}(k.node));
    for (float f : {k.x, k.y, k.width, k.height}) mix(std::hash<float>{}(f));
    // Width goes into the upper 32 bits and height into the lower, so no two canvas sizes share a
    // packed value.
    mix(std::hash<std::uint64_t>{}((std::uint64_t{k.canvas_width} << 32) | k.canvas_height));
    return h;
}

namespace {
Error layout_error(layout::LayoutError e) { return Error::layout(std::string(layout::describe(e))); }
}  // namespace

Scene::Scene() : tree_(16) {}

void Scene::set_style(NodeId id, layout::Style style) {
    if (!tree_.contains(id)) return;
    // The same replacement is made in add_node, so neither way of giving a style leaves a node
    // static.
    if (style.position == layout::Position::Static) style.position = layout::Position::Relative;
    tree_.set_style(id, std::move(style));
}

Result<void> Scene::add_child(NodeId parent, NodeId child) {
    auto added = tree_.add_child(parent, child);
    if (!added) return err(layout_error(added.error()));
    return {};
}

Result<NodeId> Scene::add_node(layout::Style style, Content content, const std::vector<NodeId>& children) {
    if (style.position == layout::Position::Static) style.position = layout::Position::Relative;
    auto made = tree_.new_with_children(std::move(style), children);
    if (!made) return err(layout_error(made.error()));
    NodeId id = *made;
    tree_.set_has_context(id, true);
    // Growing the list can move the records, so a pointer from visual() must not be kept across
    // this call.
    if (visuals_.size() <= id.slot()) visuals_.resize(id.slot() + 1);
    NodeVisual v;
    v.content = std::move(content);
    // The record is replaced whole: a slot that held an earlier node passes on none of its
    // shadows, opacity or transitions.
    visuals_[id.slot()] = std::move(v);
    return id;
}

const NodeVisual* Scene::visual(NodeId id) const {
    // An id gives no record when the tree does not know it, when its slot lies past the list, or
    // when the slot is empty.
    if (!tree_.contains(id) || id.slot() >= visuals_.size() || !visuals_[id.slot()]) return nullptr;
    return &*visuals_[id.slot()];
}

NodeVisual* Scene::visual(NodeId id) {
    return const_cast<NodeVisual*>(static_cast<const Scene&>(*this).visual(id));
}

void Scene::set_shadows(NodeId id, std::vector<Shadow> shadows) {
    if (NodeVisual* v = visual(id)) v->shadows = std::move(shadows);
}

void Scene::set_opacity(NodeId id, float opacity) {
    // NaN is not within 0..1 either; it counts as fully transparent.
    if (NodeVisual* v = visual(id)) v->opacity = opacity > 0 ? std::min(opacity, 1.0f) : 0.0f;
}

void Scene::set_clip(NodeId id, float radius) {
    // Any call turns clipping on. A radius that is zero, negative or NaN clips with square
    // corners.
    if (NodeVisual* v = visual(id)) v->clip = radius > 0 ? radius : 0.0f;
}

void Scene::set_transition(NodeId id, std::string key, Duration duration, Easing easing) {
    if (NodeVisual* v = visual(id)) v->transition = Transition{std::move(key), duration, easing};
}

void Scene::set_animation(NodeId id, Animation animation) {
    if (NodeVisual* v = visual(id)) v->animation = std::move(animation);
}

void Scene::set_transform(NodeId id, std::optional<NodeTransform> transform) {
    NodeVisual* v = visual(id);
    if (!v) return;
    // The identity moves nothing, and painting takes a present transform as
    // a reason to draw from a layer image.
    if (transform && transform->dx == 0 && transform->dy == 0 && transform->rotate == 0 && transform->scale == 1 &&
        transform->opacity == 1)
        transform.reset();
    v->transform = transform;
}

void Scene::set_transition_state(NodeId id, std::optional<TransitionState> state) {
    NodeVisual* v = visual(id);
    if (!v) return;
    v->transition_state = state;
    // The shadow of a node without content is cast by what its children
    // draw, so it changes when a descendant moves: those cached shadows go.
    std::unordered_set<std::uint64_t> stale;
    // The walk goes to the root, since a container far above casts the shadow of everything its
    // descendants draw. Ancestors with content of their own cast that content's shape and keep
    // their masks.
    for (std::optional<NodeId> at = tree_.parent(id); at; at = tree_.parent(*at)) {
        const NodeVisual* a = visual(*at);
        if (a && a->content.is_none()) stale.insert(at->value);
    }
    if (stale.empty()) return;
    std::erase_if(shadow_cache, [&](const auto& entry) { return stale.count(entry.first.node) > 0; });
}

Result<void> Scene::restyle_node(NodeId id, layout::GridPlacement row, layout::GridPlacement column, bool stretch) {
    if (!tree_.contains(id)) return err(layout_error(layout::LayoutError::UnknownNode));
    layout::Style s = tree_.style(id);
    s.grid_row = row;
    s.grid_column = column;
    // Without stretch the alignment already in the style is kept, not reset.
    if (stretch) s.align_self = s.justify_self = layout::Align::Stretch;
    tree_.set_style(id, std::move(s));
    return {};
}

void Scene::add_node_group(std::vector<NodeId> members) {
    // A single node has nothing to line up with, so such a group is dropped.
    if (members.size() >= 2) groups_.push_back(std::move(members));
}

Result<Rect> Scene::offset_to_ancestor(NodeId id, NodeId ancestor) const {
    auto parent = parent_offset_to_ancestor(id, ancestor);
    if (!parent) return err(parent.error());
    const layout::Layout& l = tree_.layout(id);
    return Rect{parent->x + l.location.x, parent->y + l.location.y, l.size.width, l.size.height};
}

Result<Point> Scene::parent_offset_to_ancestor(NodeId id, NodeId ancestor) const {
    if (!tree_.contains(id)) return err(layout_error(layout::LayoutError::UnknownNode));
    Point sum;
    // Parents are fewer than the tree's depth cap, so the walk ends.
    for (std::optional<NodeId> at = tree_.parent(id); at && *at != ancestor; at = tree_.parent(*at)) {
        sum.x += tree_.layout(*at).location.x;
        sum.y += tree_.layout(*at).location.y;
    }
    return sum;
}

Result<Size> Scene::compute_layout(NodeId root, Fonts& fonts) {
    return compute_layout(root, [&fonts](std::string_view text, const TextStyle& style, std::optional<float> wrap) {
        return fonts.measure(text, style, wrap);
    });
}

std::optional<float> Scene::first_baseline(NodeId id, int depth) const {
    const NodeVisual* v = visual(id);
    if (v && v->content.text_style()) {
        auto found = measured_.find(id);
        // Text that the last layout did not measure has no baseline, and its children are not
        // searched.
        if (found == measured_.end()) return std::nullopt;
        return found->second.baseline;
    }
    if (depth > static_cast<int>(layout::max_depth)) return std::nullopt;
    // An absolutely positioned child is out of the flow and lends no
    // baseline; every other child may.
    for (NodeId child : tree_.children(id)) {
        if (tree_.style(child).position == layout::Position::Absolute) continue;
        // The first child in order that has a baseline decides. Each level adds the child's
        // offset, so the result counts from this node's top: a baseline of 12 in a child at y 4
        // gives 16.
        if (auto b = first_baseline(child, depth + 1)) return *b + tree_.layout(child).location.y;
    }
    return std::nullopt;
}

Result<Size> Scene::compute_layout(NodeId root, MeasureText measure) {
    using layout::AvailableSpace;
    // Sizes from an earlier layout must go, or unwrapped text that has changed since would keep
    // its old size.
    measured_.clear();
    layout_passes_ = 0;
    auto measure_node = [&](NodeId id, layout::Size<std::optional<float>> known,
                            layout::Size<AvailableSpace> room) -> layout::Size<float> {
        const NodeVisual* v = visual(id);
        const TextStyle* style = v ? v->content.text_style() : nullptr;
        if (!style) return {known.width.value_or(0), known.height.value_or(0)};
        std::string_view text = v->content.text_string();
        TextSize size;
        if (style->wrap) {
            // Wrapping text is measured again for every width offered: the
            // known width, else a definite room; under min-content one font
            // size (so each word is a line), under max-content no limit.
            std::optional<float> width = known.width;
            if (!width) {
                if (room.width.is_definite()) width = room.width.value;
                else if (room.width.kind == AvailableSpace::Kind::MinContent) width = style->size;
            }
            size = measure(text, *style, width);
            // Each measurement overwrites the one before, so first_baseline sees the last width
            // tried.
            measured_[id] = size;
        } else {
            // Unwrapped text has one size: measured once per layout.
            auto found = measured_.find(id);
            if (found != measured_.end()) {
                size = found->second;
            } else {
                size = measure(text, *style, std::nullopt);
                measured_[id] = size;
            }
        }
        // A side that layout has already fixed wins over the measured one.
        return {known.width.value_or(size.width), known.height.value_or(size.height)};
    };
    const layout::Size<AvailableSpace> room{AvailableSpace::max_content(), AvailableSpace::max_content()};
    auto run = [&]() -> Result<void> {
        ++layout_passes_;
        auto done = tree_.compute_layout(root, room, measure_node);
        if (!done) return err(layout_error(done.error()));
        return {};
    };
    if (auto done = run(); !done) return err(done.error());

    struct Adjustment {
        NodeId node;
        float by;
    };
    std::vector<Adjustment> adjustments;
    for (const std::vector<NodeId>& group : groups_) {
        struct Member {
            NodeId node;
            float position;
        };
        std::vector<Member> members;
        for (NodeId m : group) {
            if (!tree_.contains(m)) continue;
            auto b = first_baseline(m, 0);
            if (!b) continue;
            // Baselines are compared from the top of each member's parent, so the alignment holds
            // for members whose parents share a top edge.
            members.push_back({m, *b + tree_.layout(m).location.y});
        }
        // NaN stands for no position yet, which lets a real position of 0 or below count.
        float highest = NAN;
        for (const Member& m : members)
            if (!std::isnan(m.position) && (std::isnan(highest) || m.position > highest)) highest = m.position;
        if (std::isnan(highest)) continue;
        for (const Member& m : members) {
            // Whole pixels only: a fraction below one half would only blur text.
            float d = veltrana::base::numbers::round_half_away(highest - m.position);
            // The largest y is the baseline furthest down, and the others move down to it.
            // Positions 20, 14.6 and 19.7 give shifts of 0, 5 and 0, so only the second node is
            // adjusted. A NaN position fails this test and stays put.
            if (d >= 1) adjustments.push_back({m.node, d});
        }
    }
    // Styles change only after all groups have been read, so every shift rests on the first pass.
    for (const Adjustment& a : adjustments) {
        layout::Style s = tree_.style(a.node);
        // The shift is added to the margin as laid out, a plain length, whatever unit the style
        // gave it in.
        s.margin.top = layout::Dimension::length(tree_.layout(a.node).margin.top + a.by);
        tree_.set_style(a.node, std::move(s));
    }
    // The second pass runs only if something moved, and baselines are not compared again after it.
    if (!adjustments.empty())
        if (auto done = run(); !done) return err(done.error());
    const layout::Layout& l = tree_.layout(root);
    return Size{l.size.width, l.size.height};
}

}  // namespace tessaline
