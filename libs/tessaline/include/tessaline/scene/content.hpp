#pragma once
// What a scene node draws of its own, and the per-node record the scene
// keeps beside the node's layout style.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tessaline/color.hpp"
#include "tessaline/paint/box.hpp"
#include "tessaline/paint/shadow.hpp"
#include "tessaline/stage/timing.hpp"
#include "tessaline/text/fonts.hpp"

namespace tessaline {

class Canvas;

// A built-in vector icon; the theme code supplies the implementations.
class Icon {
public:
    virtual ~Icon() = default;
    virtual std::string_view name() const = 0;
    virtual void paint(Canvas& canvas, float x, float y, float size, Color color) const = 0;
};

struct Content {
    struct None {
        bool operator==(const None&) const = default;
    };
    struct Text {
        std::string text;
        TextStyle style;
    };
    struct Spans {
        std::string text;
        std::vector<TextSpan> spans;
        TextStyle style;
    };
    struct IconContent {
        std::shared_ptr<const Icon> icon;
        float size = 0;
        Color color;
    };

    std::variant<None, BoxContent, Text, Spans, IconContent> value;

    static Content none() { return {None{}}; }
    static Content box(BoxContent b) { return {std::move(b)}; }
    static Content text(std::string s, TextStyle style) { return {Text{std::move(s), style}}; }
    static Content spans(std::string s, std::vector<TextSpan> spans, TextStyle style) {
        return {Spans{std::move(s), std::move(spans), style}};
    }
    static Content icon(std::shared_ptr<const Icon> icon, float size, Color color) {
        return {IconContent{std::move(icon), size, color}};
    }

    bool is_none() const { return std::holds_alternative<None>(value); }
    // The text and style of text or rich text, else none.
    const TextStyle* text_style() const;
    std::string_view text_string() const;
    // The colour a transition interpolates: a solid box fill's, a text's or
    // an icon's; none for other content.
    std::optional<Color> color() const;
    // A copy whose colour is `c` (a running transition's colour): a solid or
    // absent box fill becomes solid `c`, other fills and the border stay; a
    // text's or an icon's colour becomes `c`; nothing else changes.
    Content recolor(Color c) const;
};

struct Transition {
    std::string key;
    Duration duration;
    Easing easing;
};

struct NodeVisual {
    std::vector<Shadow> shadows;
    // A node with a transition is a keyed node: frames match it by the key.
    std::optional<Transition> transition;
    std::optional<Animation> animation;
    Content content;
    // The enter offset: a keyed node new in this frame slides in from this
    // many pixels below its place while fading in.
    std::optional<float> keyed_value;
    // Written by the stage for the frame being painted.
    std::optional<NodeTransform> transform;
    // The corner radius with which the node clips its children (never negative).
    std::optional<float> clip;
    std::optional<TransitionState> transition_state;
    float opacity = 1;  // within 0..1
    // Fixed position: transitions never move or resize the node.
    bool keyed_flag = false;
    // The node's position is the reference origin of the keyed nodes below it.
    bool keyed_origin = false;
};

}  // namespace tessaline
