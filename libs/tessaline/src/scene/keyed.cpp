/*
 * Collects the nodes of a subtree that carry a transition, with their place measured from the
 * walk's start, then makes repeated keys unique. The walk visits parents before children, so
 * entries and key numbers follow tree order.
 */
#include "tessaline/scene/keyed.hpp"

#include <unordered_map>

namespace tessaline::scene::keyed {

namespace {

void walk(const Scene& scene, NodeId id, Point offset, Point origin, std::vector<KeyedEntry>& out) {
    const NodeVisual* v = scene.visual(id);
    if (!v) return;
    const layout::Layout& l = scene.tree().layout(id);
    const Point p{offset.x + l.location.x, offset.y + l.location.y};
    if (v->transition) {
        out.push_back({v->transition->key, v->keyed_value, v->transition->duration, v->transition->easing, id, origin,
                       Rect{p.x, p.y, l.size.width, l.size.height}, v->opacity, v->content.color(), v->keyed_flag});
    }
    // Changed after the entry is pushed: the node itself reports the origin above it, its
    // descendants this one.
    if (v->keyed_origin) origin = p;
    // The tree's depth is capped, so this recursion is bounded.
    for (NodeId child : scene.tree().children(id)) walk(scene, child, p, origin, out);
}

}  // namespace

std::vector<KeyedEntry> collect_keyed(const Scene& scene, NodeId root) {
    std::vector<KeyedEntry> out;
    walk(scene, root, {}, {}, out);
    std::unordered_map<std::string, std::size_t> uses;
    for (const KeyedEntry& e : out) ++uses[e.key];
    std::unordered_map<std::string, std::size_t> next;
    for (KeyedEntry& e : out) {
        // Every use of a repeated key is numbered, the first included: a, b, a becomes a#0, b,
        // a#1.
        if (uses[e.key] < 2) continue;
        std::size_t n = next[e.key]++;
        e.key += "#" + std::to_string(n);
    }
    return out;
}

}  // namespace tessaline::scene::keyed
