#pragma once
// The key hint: a picture of the keyboard beside the candidate window in
// which every key shows its name and an initial, a few labels, or the roots
// it types in a shape-based code, in one of four highlight states. It takes
// no clicks, so its frame carries no hit regions.

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "veltrana-render/keyboard/root.hpp"
#include "veltrana-render/renderer/build.hpp"
#include "veltrana-render/renderer/rendered.hpp"

namespace veltrana::render::renderer {

struct KeyState {
    struct Normal {};
    struct Pressed {};
    // The text replaces the key's labels.
    struct Next {
        std::string text;
    };
    struct Dimmed {};
    std::variant<Normal, Pressed, Next, Dimmed> value;
};

struct KeyHintKey {
    std::string key;
    std::vector<std::string> labels;
    std::vector<std::shared_ptr<const keyboard::root::RootGlyph>> roots;
    std::optional<std::string> initial;
    KeyState state;
};

// The key-hint window's text context; the DPI scale (at least 1) and the
// configured size factor.
tessaline::Result<RenderedFrame> render_key_hint(RenderedWindow& window,
                                                 const std::vector<std::vector<KeyHintKey>>& rows,
                                                 const Renderer& renderer, float dpi_scale, float size_factor);

namespace key_hint {

struct KeyColors {
    tessaline::Color fill, text, initial, label;
};

struct KeyHintContext {
    const Renderer& renderer;
    float scale;
    TextMetrics key_font, label_font, root_font;
    // Key width and height, in pixels.
    float width = 0, height = 0;
};

KeyColors key_colors(const KeyState& state, const KeyHintContext& context);
tessaline::Result<tessaline::NodeId> plain_key_node(tessaline::Scene& scene, const KeyHintKey& key,
                                                    const KeyHintContext& context, float x, float y);
tessaline::Result<tessaline::NodeId> root_key_node(tessaline::Scene& scene, const KeyHintKey& key,
                                                   const KeyHintContext& context, float x, float y);

}  // namespace key_hint
}  // namespace veltrana::render::renderer
