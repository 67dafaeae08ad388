#pragma once
// Theme nodes: the trees that draw the candidate window, components and an
// optional status bar root. A node is one JSON object holding its common keys
// (when, id, transition, animation, action), its layout box keys and its
// kind's keys side by side, the kind chosen by "type". Values are kept as
// read; the scene builder gives them meaning.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "veltrana-render/theme/paint.hpp"
#include "veltrana-render/theme/values.hpp"

namespace veltrana::render::theme {

struct TransitionSpec {
    float duration = 0;  // milliseconds
    Easing easing = Easing::of(Easing::Kind::Ease);
    friend bool operator==(const TransitionSpec&, const TransitionSpec&) = default;
};

struct KeyframeSpec {
    float at = 0;
    std::optional<float> x;
    std::optional<float> y;
    std::optional<float> rotate;
    std::optional<float> scale;
    std::optional<float> opacity;
    friend bool operator==(const KeyframeSpec&, const KeyframeSpec&) = default;
};

struct AnimationSpec {
    float duration = 0;  // milliseconds, one cycle
    bool loop = true;
    Easing easing = Easing::of(Easing::Kind::Ease);
    std::vector<KeyframeSpec> keyframes;
    friend bool operator==(const AnimationSpec&, const AnimationSpec&) = default;
};

enum class NodeAction : std::uint8_t { PreviousPage, NextPage };
enum class Direction : std::uint8_t { Row, Column };
enum class IconName : std::uint8_t { Cloud, Gear, ChevronLeft, ChevronRight, Close };
enum class AlignSelf : std::uint8_t { Start, End, Center, Stretch };
// The kinds of annotation piece; the values are the piece kinds of the render data.
enum class ToneFilter : std::uint8_t { Gloss, Fresh, Faint, Pos, Separator, Code };

struct TableSpec {
    float row_height = 0;
    friend bool operator==(const TableSpec&, const TableSpec&) = default;
};

// The layout box of a node; every field none (or unset) when not written.
struct BoxSpec {
    std::optional<Edges> margin;
    std::optional<Edges> padding;
    std::optional<float> gap;
    std::optional<float> width;
    std::optional<float> height;
    std::optional<float> min_width;
    bool position_absolute = false;  // "position": "absolute"
    std::optional<Edges> inset;
    std::optional<AlignSelf> align_self;
    bool span_row = false;  // "span": "row"
    std::optional<float> opacity;
    std::optional<std::vector<EffectSpec>> effects;
    friend bool operator==(const BoxSpec&, const BoxSpec&) = default;
};

struct NodeSpec;

// The kinds' own records (NodeKind::Frame and the others name them).
struct FrameNode {
    Direction direction = Direction::Row;
    std::optional<FillSpec> fill;
    std::optional<BorderSpec> border;
    float radius = 0;
    std::optional<TableSpec> table;  // present: the frame is a candidate table
    std::vector<NodeSpec> children;
    friend bool operator==(const FrameNode&, const FrameNode&) = default;
};
struct TextNode {
    std::optional<std::string> bind;
    std::optional<std::string> text;
    FontRef font;
    ColorSpec color;
    std::optional<ColorSpec> diff;
    std::optional<BorderSpec> stroke;
    friend bool operator==(const TextNode&, const TextNode&) = default;
};
struct IconNode {
    IconName icon = IconName::Cloud;
    ColorSpec color;
    float size = 0;
    friend bool operator==(const IconNode&, const IconNode&) = default;
};
struct PreeditNode {
    FontRef font;
    ColorSpec typed;
    ColorSpec rest;
    ColorSpec struck;
    CaretSpec caret;
    std::optional<BorderSpec> stroke;
    friend bool operator==(const PreeditNode&, const PreeditNode&) = default;
};
struct AnnotationNode {
    std::string bind;
    FontRef font;
    ColorSpec gloss;
    ColorSpec fresh;
    ColorSpec faint;
    std::optional<ColorSpec> pos;
    std::optional<ColorSpec> separator;
    std::optional<std::vector<ToneFilter>> tones;  // in written order, repeats kept
    std::optional<std::uint64_t> senses;
    std::optional<BorderSpec> stroke;
    friend bool operator==(const AnnotationNode&, const AnnotationNode&) = default;
};
struct UseNode {
    std::string component;
    friend bool operator==(const UseNode&, const UseNode&) = default;
};
struct RepeatNode {
    std::string bind;
    std::string component;
    friend bool operator==(const RepeatNode&, const RepeatNode&) = default;
};

// What a node draws, chosen by "type" (in this order: frame, text, icon,
// preedit, annotation, use, repeat; an integer selects by position).
struct NodeKind {
    using Frame = FrameNode;
    using Text = TextNode;
    using Icon = IconNode;
    using Preedit = PreeditNode;
    using Annotation = AnnotationNode;
    using Use = UseNode;
    using Repeat = RepeatNode;

    std::variant<Frame, Text, Icon, Preedit, Annotation, Use, Repeat> value;

    template <class K>
    const K* as() const {
        return std::get_if<K>(&value);
    }
    template <class K>
    K* as() {
        return std::get_if<K>(&value);
    }

    friend bool operator==(const NodeKind&, const NodeKind&) = default;
};

struct NodeSpec {
    std::optional<std::string> when;  // condition text
    std::optional<std::string> id;
    std::optional<TransitionSpec> transition;
    std::optional<AnimationSpec> animation;
    std::optional<NodeAction> action;
    BoxSpec box;
    NodeKind kind;
    friend bool operator==(const NodeSpec&, const NodeSpec&) = default;
};

// ---- readers ------------------------------------------------------------------------

// A node: a JSON object only ("struct NodeSpec" otherwise).
Read<NodeSpec> read_node(const Content& node);
// null is none, an object a node, anything else refused.
Read<std::optional<NodeSpec>> read_optional_node(const Content& node);
// Object or positional array.
Read<TransitionSpec> read_transition(const Content& node);
Read<AnimationSpec> read_animation(const Content& node);
Read<KeyframeSpec> read_keyframe(const Content& node);
// {"row_height"} or an array of exactly one number.
Read<TableSpec> read_table(const Content& node);

}  // namespace veltrana::render::theme
