// The recursive walk of a theme node tree: conditions, components used and
// repeated, and the page actions of nodes.

#include <algorithm>
#include <numeric>

#include "veltrana-render/renderer/build.hpp"

namespace veltrana::render::renderer {

BuildState::BuildState(tessaline::Scene& scene_, const Renderer& renderer_, tessaline::Fonts& fonts_, float scale_)
    : scene(scene_), renderer(renderer_), fonts(fonts_), scale(scale_) {}

namespace {

// The pointer refers into the theme's own component map, so it is valid only while that map keeps
// the entry. An unknown name gives null, which build_node treats as nothing to draw.
const theme::NodeSpec* component(const BuildState& state, const std::string& name) {
    const auto& components = state.renderer.theme().components;
    const auto it = components.find(name);
    return it == components.end() ? nullptr : &it->second;
}

// Keeps the component depth of the state for one expansion.
struct Expansion {
    // Tying the depth to a scope restores it on the early error returns too.
    explicit Expansion(BuildState& s) : state(s) { ++state.component_depth; }
    ~Expansion() { --state.component_depth; }
    // A copy would lower the depth a second time when destroyed.
    Expansion(const Expansion&) = delete;
    Expansion& operator=(const Expansion&) = delete;
    BuildState& state;
};

}  // namespace

// Appends whatever the node produces to children, which may already hold siblings: possibly
// nothing, possibly several nodes for a repeat. After an error, children can still hold nodes
// added before the failure.
tessaline::Result<void> build_node(BuildState& state, const theme::NodeSpec& node, const NodeContext& context,
                                   const theme::BoxSpec& override_box, std::vector<tessaline::NodeId>& children) {
    if (node.when && !context.matches(*node.when)) return {};
    // Marks where this node's own additions begin, so that the action at the end does not reach
    // earlier siblings.
    const std::size_t first = children.size();
    const theme::BoxSpec box = merge_override(node.box, override_box);

    if (node.kind.as<theme::FrameNode>()) {
        auto built = build_frame(state, node, box, context, children);
        if (!built) return built;
        // A frame can succeed without adding a node, and back() would then be a sibling or
        // undefined on an empty vector.
        if (children.size() > first) attach_motion(state, node, children.back());
    } else if (const auto* use = node.kind.as<theme::UseNode>()) {
        const theme::NodeSpec* root = component(state, use->component);
        // An unknown component, or one past the depth limit, draws nothing and still succeeds. The
        // limit also stops a component that leads back to itself.
        if (root && state.component_depth < max_component_depth) {
            Expansion e(state);
            auto built = build_node(state, *root, context, box, children);
            if (!built) return built;
        }
    } else if (const auto* repeat = node.kind.as<theme::RepeatNode>()) {
        const theme::NodeSpec* root = component(state, repeat->component);
        if (root && state.component_depth < max_component_depth) {
            Expansion e(state);
            if (repeat->bind == "candidates") {
                const std::size_t n = context.data->items.size();
                std::vector<std::size_t> order(n);
                std::iota(order.begin(), order.end(), std::size_t{0});
                if (context.data->reversed) std::reverse(order.begin(), order.end());
                // Reversal changes only the visiting order; i remains the index into the data.
                // With three items the visits run 2, 1, 0, and item 2 still tests as "last"
                // outside a grid although it is built first.
                for (std::size_t i : order) {
                    const std::size_t before = children.size();
                    auto built = build_node(state, *root, context.for_item(i, n), box, children);
                    if (!built) return built;
                    for (std::size_t k = before; k < children.size(); ++k)
                        state.candidate_nodes.emplace_back(i, children[k]);
                }
            } else if (repeat->bind == "cells") {
                for (std::size_t i = 0; i < context.cells.size(); ++i) {
                    const std::size_t before = children.size();
                    auto built = build_node(state, *root, context.for_cell(i), box, children);
                    if (!built) return built;
                    // A cell that draws nothing still gets an entry, so the entries of one repeat
                    // stay in step with the cell indices. If the middle of three cells is hidden,
                    // the entries are a node, nullopt, a node. Only the first node of a cell is
                    // kept.
                    state.cell_nodes.push_back(children.size() > before ? std::optional(children[before])
                                                                        : std::nullopt);
                }
            }
        }
    } else {
        auto leaf = build_leaf(state, node, context, box);
        if (!leaf) return tessaline::Result<void>(base::err(leaf.error()));
        if (*leaf) {
            children.push_back(**leaf);
            attach_motion(state, node, **leaf);
        }
    }

    if (node.action) {
        const HitTarget target{HitTarget::Page{*node.action == theme::NodeAction::PreviousPage ? -1 : 1}};
        // For a use or repeat node this covers every node it expanded to, each with the same page
        // target.
        for (std::size_t k = first; k < children.size(); ++k) state.hit_nodes.emplace_back(target, children[k]);
    }
    return {};
}

// The caller gets a valid id even when the root's condition fails or nothing is drawn, because an
// empty node is then added in its place.
tessaline::Result<tessaline::NodeId> build_tree(BuildState& state, const theme::NodeSpec& root,
                                                const NodeContext& context) {
    std::vector<tessaline::NodeId> children;
    auto built = build_node(state, root, context, theme::BoxSpec{}, children);
    if (!built) return base::err(built.error());
    if (!children.empty()) return children.front();
    return state.scene.add_node(tessaline::layout::Style{}, tessaline::Content::none(), {});
}

}  // namespace veltrana::render::renderer
