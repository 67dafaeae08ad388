#pragma once
// What the widget tests share: scene trees written out as short strings, a
// stand-in text measurer, and a scene filled up to a few nodes below the
// tree's cap so that a widget runs out of room half way.

#include <cmath>
#include <string>
#include <variant>

#include "tessaline/scene/scene.hpp"

namespace tessaline::testing {

// Text nodes as 'text' (underlined ones as _'text'), boxes as box or, with
// a fixed size, caret, other nodes as node; children in parentheses.
inline std::string describe(const Scene& scene, NodeId id) {
    const NodeVisual* v = scene.visual(id);
    std::string out = "?";
    if (v) {
        if (const auto* t = std::get_if<Content::Text>(&v->content.value)) {
            out = (t->style.decoration == 1 ? "_'" : "'") + t->text + "'";
        } else if (std::holds_alternative<BoxContent>(v->content.value)) {
            out = scene.tree().style(id).size.width.automatic ? "box" : "caret";
        } else {
            out = "node";
        }
    }
    const auto& children = scene.tree().children(id);
    if (!children.empty()) {
        out += "(";
        for (std::size_t i = 0; i < children.size(); ++i) out += (i ? " " : "") + describe(scene, children[i]);
        out += ")";
    }
    return out;
}

// Texts measure 10 px per byte by their line height.
struct TenPerByte {
    TextSize operator()(std::string_view text, const TextStyle& style, std::optional<float>) const {
        return {10.0f * static_cast<float>(text.size()), style.line_height, std::floor(style.size)};
    }
};

// Adds leaves until the tree has room for exactly `room` more nodes.
inline void fill_scene(Scene& scene, std::size_t room) {
    while (scene.tree().size() + room < layout::max_nodes) {
        if (!scene.add_node({}, Content::none(), {})) return;
    }
}

}  // namespace tessaline::testing
