#pragma once
// A text field's state as scene nodes: one line node per line of the text,
// each a flex row holding a text node per wrap unit and, while the field has
// the focus, the caret, the selection highlights and the input method's
// composition text. Wrapping itself is the layout engine's: a line row wraps
// between its children, so the text is cut only where a break is allowed.
// The items tell the field which byte offsets every node stands for, so that
// it can turn a pointer position back into a text offset.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tessaline/color.hpp"
#include "tessaline/error.hpp"
#include "tessaline/geometry.hpp"
#include "tessaline/scene/content.hpp"
#include "tessaline/scene/scene.hpp"

namespace tessaline::text_field::flow {

struct FlowInput {
    // Given to every selection highlight node (a box in the selection colour
    // behind the selected runs, usually).
    Content selection;
    TextStyle style;
    TextStyle placeholder_style;
    // UTF-8; a line feed ends a line.
    std::string text;
    // The input method's composition text, shown at the caret.
    std::string preedit;
    // Shown when text and preedit are both empty.
    std::string placeholder;
    // Byte offsets into text. An offset inside a character is taken as the
    // start of that character; a caret past the end shows no caret.
    std::uint64_t caret = 0;
    std::uint64_t selection_start = 0;
    std::uint64_t selection_end = 0;
    Size caret_size;
    Color caret_color;
    // Lines wrap at the width layout gives them.
    bool wrap = false;
    // Caret, selection and composition text are shown only with the focus.
    bool focused = false;
    // Every character of text shows as "•".
    bool masked = false;
};

struct FlowItem {
    // A text node of the field's text: the byte offset of each of its
    // characters, then its end (never empty).
    struct Run {
        std::vector<std::uint64_t> stops;
        NodeId node;
        bool operator==(const Run&) const = default;
    };
    struct Caret {
        NodeId node;
        bool operator==(const Caret&) const = default;
    };
    // A line node and the bytes of its line, the line feed excluded.
    struct Line {
        NodeId node;
        std::uint64_t start = 0;
        std::uint64_t end = 0;
        bool operator==(const Line&) const = default;
    };

    std::variant<Run, Caret, Line> value;
    bool operator==(const FlowItem&) const = default;
};

struct Flow {
    // None when no caret was placed.
    std::optional<NodeId> caret;
    // In text order, without a parent: the caller places them in its view.
    std::vector<NodeId> lines;
    // In the order their nodes were made.
    std::vector<FlowItem> items;
};

struct ByteRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool operator==(const ByteRange&) const = default;
};

// Wrap units: at most 16 ASCII characters, or one other character, each with
// the white space after it; joined characters (combining marks, variation
// selectors, skin tones, tags, whatever follows a zero-width joiner, the
// second half of a flag) stay with the character before them. The ranges
// cover the text from start to end; an empty text has none.
std::vector<ByteRange> split_units(std::string_view text);

// Adds a run node per unit of range (absolute offsets into input.text) to
// the line's children, with a Run item each. An empty range adds one empty
// text node without an item when lines do not wrap (it keeps the line's
// height and gives a selection something to wrap), nothing when they do.
Result<void> add_runs(Scene& scene, const FlowInput& input, ByteRange range, std::vector<NodeId>& children,
                      std::vector<FlowItem>& items);

// One text node with the default layout style.
Result<NodeId> text_node(Scene& scene, std::string text, const TextStyle& style);

// The field's nodes and items. The first error of the scene ends the flow;
// nodes added before it stay in the scene, unattached.
Result<Flow> build(Scene& scene, const FlowInput& input);

// The index round((n - 1) x t) of a list of n, t clamped to 0..1 first (NaN
// taken as 0), halves away from zero; never beyond n - 1. 0 for n = 0.
std::size_t fraction_index(std::size_t n, float t);

// The element a pointer at fraction t of a control's extent picks; none for
// an empty list.
template <class T>
const T* pick_by_fraction(std::span<const T> list, float t) {
    if (list.empty()) return nullptr;
    return &list[fraction_index(list.size(), t)];
}
template <class T>
const T* pick_by_fraction(const std::vector<T>& list, float t) {
    return pick_by_fraction(std::span<const T>(list), t);
}

}  // namespace tessaline::text_field::flow
