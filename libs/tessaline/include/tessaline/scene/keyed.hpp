#pragma once
// The keyed nodes of a scene: those with a transition, which consecutive
// frames match by key to animate changes of place, size, opacity and colour.

#include <optional>
#include <string>
#include <vector>

#include "tessaline/geometry.hpp"
#include "tessaline/scene/scene.hpp"

namespace tessaline {

struct KeyedEntry {
    std::string key;
    // The enter offset of a node new in this frame.
    std::optional<float> keyed_value;
    Duration duration;
    Easing easing;
    NodeId node;
    // The position of the nearest keyed-origin ancestor, relative to the root.
    Point origin;
    // Relative to the root's origin.
    Rect rect;
    float opacity = 1;
    std::optional<Color> color;
    bool keyed_flag = false;
};

namespace scene::keyed {

// Depth first from root, a node before its children. A key used more than
// once becomes key#0, key#1, … in walk order.
std::vector<KeyedEntry> collect_keyed(const Scene& scene, NodeId root);

}  // namespace scene::keyed
}  // namespace tessaline
