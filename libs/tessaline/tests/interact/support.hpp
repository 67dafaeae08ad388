#pragma once
// Frames of absolutely placed boxes registered under small keys, laid out
// with a stand-in measurer, so interaction tests state rectangles directly.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../scene/paint_support.hpp"
#include "tessaline/interact/interaction.hpp"

namespace tessaline::testing {


inline ui::Message msg(std::string text) { return ui::Message::of(std::move(text)); }

inline std::vector<std::string> texts(const std::vector<ui::Message>& messages) {
    std::vector<std::string> out;
    for (const ui::Message& m : messages) out.push_back(m.get<std::string>() ? *m.get<std::string>() : "?");
    return out;
}

// Builds one frame: `build` adds nodes below the 400 x 300 root and
// registers them; the frame is laid out and registered.
template <class Build>
bool frame(ui::Interaction& interaction, Build&& build) {
    ui::FrameScene f(interaction);
    std::vector<NodeId> children = build(f);
    layout::Style root;
    root.size = {layout::Dimension::length(400), layout::Dimension::length(300)};
    NodeId r = *f.scene.add_node(root, Content::none(), children);
    auto [scene, registrations] = std::move(f).take_registrations();
    auto laid = scene.compute_layout(r, [](std::string_view t, const TextStyle& s, std::optional<float>) {
        return TextSize{10.0f * static_cast<float>(t.size()), s.line_height, s.size};
    });
    EXPECT_TRUE(laid.ok());
    auto changed = interaction.register_frame(scene, r, std::move(registrations));
    EXPECT_TRUE(changed.ok());
    return changed.ok() && *changed;
}

inline NodeId box(ui::FrameScene& f, float x, float y, float w, float h, std::vector<NodeId> children = {}) {
    return *f.scene.add_node(placed(x, y, w, h), Content::none(), children);
}

}  // namespace tessaline::testing
