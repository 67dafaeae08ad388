/*
 * Collects what one frame's build produces: interactive widgets, searchable words and named
 * elements, and overlay nodes around a scene. Words wait in a shared list until an element whose
 * scope covers them claims them. Overlays are hung under the root separately, and the scene and
 * registrations are finally moved out for interaction handling.
 */
#include "tessaline/interact/frame.hpp"

#include <algorithm>

namespace tessaline::ui {

FrameScene::FrameScene(const Interaction& interaction) : interaction_(&interaction) {}

void FrameScene::add_interactive(WidgetKey key, NodeId node, Interactive interactive) {
    interactives.push_back({key, node, std::move(interactive)});
}

namespace {

// A node counts as lying within itself, so a scope may name the very node that carries the text.
bool is_within(const Scene& scene, NodeId node, NodeId ancestor) {
    std::optional<NodeId> at = node;
    // The tree's depth cap bounds the walk.
    for (std::uint32_t steps = 0; at && steps <= layout::max_depth + 1; ++steps) {
        if (*at == ancestor) return true;
        if (!scene.tree().contains(*at)) return false;
        at = scene.tree().parent(*at);
    }
    return false;
}

}  // namespace

void FrameScene::register_element(NodeId node, std::string id, std::optional<std::string> label,
                                  const std::vector<NodeId>& scope, std::vector<std::string> extra_words) {
    std::vector<std::string> words;
    std::vector<std::pair<NodeId, std::string>> kept;
    // Claimed words leave the shared list, so an element registered later cannot claim them again:
    // inner elements registered first keep their own text. An empty scope claims nothing and
    // leaves just the extra words.
    for (auto& [n, text] : search_words) {
        const bool inside =
            std::any_of(scope.begin(), scope.end(), [&](NodeId s) { return is_within(scene, n, s); });
        if (inside) words.push_back(std::move(text));
        else kept.emplace_back(n, std::move(text));
    }
    search_words = std::move(kept);
    for (auto& w : extra_words) words.push_back(std::move(w));
    named_elements.push_back({std::move(id), std::move(words), std::move(label), node});
}

Result<void> FrameScene::attach_overlays(NodeId root) {
    // The list is taken out first, so the member ends up empty even when adding a child fails;
    // overlays after the failing one are then not attached.
    std::vector<NodeId> list = std::move(overlays);
    overlays.clear();
    for (NodeId n : list) {
        auto added = scene.add_child(root, n);
        if (!added) return added;
    }
    return {};
}

std::pair<Scene, std::vector<Registered>> FrameScene::take_registrations() && {
    named_elements.clear();
    search_words.clear();
    overlays.clear();
    return {std::move(scene), std::move(interactives)};
}

}  // namespace tessaline::ui
