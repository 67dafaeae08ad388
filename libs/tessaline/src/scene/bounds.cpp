// What painting asks of the tree: how far a subtree paints, and which nodes
// may be drawn apart from the rest.

#include <algorithm>
#include <cmath>

#include "tessaline/scene/paint.hpp"
#include "tessaline/scene/scene.hpp"

namespace tessaline {

Shadow scene::paint::bounded_shadow(const Shadow& shadow) {
    auto bounded = [](float v) { return std::isfinite(v) ? std::clamp(v, -max_shadow_extent, max_shadow_extent) : 0.0f; };
    Shadow s = shadow;
    s.offset_x = bounded(s.offset_x);
    s.offset_y = bounded(s.offset_y);
    s.blur = std::max(bounded(s.blur), 0.0f);
    s.spread = bounded(s.spread);
    return s;
}

float Scene::shadow_reach(NodeId id) const {
    const NodeVisual* v = visual(id);
    if (!v) return 0;
    float reach = 0;
    for (const Shadow& given : v->shadows) {
        if (given.inset) continue;
        const Shadow s = scene::paint::bounded_shadow(given);
        // fmax drops a NaN from a broken theme number instead of spreading it.
        reach = std::fmax(reach, std::fmax(std::fabs(s.offset_x), std::fabs(s.offset_y)) + 2 * s.blur + s.spread);
    }
    return reach;
}

namespace {

// The node's own reach: shadows, and a text's outline.
float own_margin(const Scene& scene, NodeId id) {
    float m = scene.shadow_reach(id);
    const NodeVisual* v = scene.visual(id);
    if (v) {
        if (const TextStyle* style = v->content.text_style(); style && style->outline.present)
            m = std::fmax(m, style->outline.width);
    }
    return m;
}

void widen_min(float& edge, float v) { edge = std::fmin(edge, v); }
void widen_max(float& edge, float v) { edge = std::fmax(edge, v); }

}  // namespace

std::optional<float> Scene::overflow_margin(NodeId id) const {
    const NodeVisual* v = visual(id);
    if (!v) return std::nullopt;
    float m = own_margin(*this, id);
    if (v->content.is_none() && !(m > 0)) return std::nullopt;
    return m;
}

void Scene::paint_bounds(NodeId id, float ox, float oy, Edges& rect) const {
    if (!tree_.contains(id)) return;
    const layout::Layout& l = tree_.layout(id);
    const float px = ox + l.location.x, py = oy + l.location.y;
    const NodeVisual* v = visual(id);
    const float m = own_margin(*this, id);
    // A plain container paints nothing of itself; its children may.
    if (v && !(v->content.is_none() && !(m > 0))) {
        widen_min(rect.left, px - m);
        widen_min(rect.top, py - m);
        widen_max(rect.right, px + l.size.width + m);
        widen_max(rect.bottom, py + l.size.height + m);
    }
    if (v && v->clip) {
        // Nothing of the children shows outside a clipping node.
        widen_min(rect.left, px);
        widen_min(rect.top, py);
        widen_max(rect.right, px + l.size.width);
        widen_max(rect.bottom, py + l.size.height);
        return;
    }
    // The tree's depth is capped, so this recursion is bounded.
    for (NodeId child : tree_.children(id)) paint_bounds(child, px, py, rect);
}

bool Scene::needs_full_layer(NodeId id) const {
    const NodeVisual* v = visual(id);
    if (v && (v->transform || v->transition_state)) return true;
    if (!tree_.contains(id)) return false;
    for (NodeId child : tree_.children(id))
        if (needs_full_layer(child)) return true;
    return false;
}

bool Scene::can_repaint_alone(NodeId id) const {
    if (!tree_.contains(id)) return false;
    // Anything above that blends the node with its neighbours (an animation,
    // partial opacity, a container casting its children's shadow) would be
    // lost if the node were drawn over static layers on its own.
    for (std::optional<NodeId> at = tree_.parent(id); at; at = tree_.parent(*at)) {
        const NodeVisual* a = visual(*at);
        if (!a || a->animation || !(a->opacity >= 1)) return false;
        if (a->content.is_none() && !a->shadows.empty()) return false;
    }
    const NodeVisual* v = visual(id);
    return v && !v->transition;
}

}  // namespace tessaline
