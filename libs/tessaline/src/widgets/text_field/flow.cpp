#include "tessaline/widgets/text_field/flow.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "veltrana-base/numbers/round.hpp"
#include "veltrana-base/text/properties.hpp"
#include "veltrana-base/text/utf8.hpp"

namespace tessaline::text_field::flow {
namespace {

namespace text = veltrana::base::text;
using veltrana::base::err;

constexpr char32_t zero_width_joiner = 0x200D;
// A run of ASCII longer than this breaks inside, so that a long word or URL
// still wraps in a narrow field.
constexpr std::uint32_t max_ascii_unit = 16;
constexpr std::string_view bullet = "\u2022";

// Characters that belong to the one before them: combining marks, the
// joiner itself, variation selectors, skin-tone modifiers and tag
// characters. Breaking before one would split a visible character.
bool joins_previous(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           c == zero_width_joiner || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0xFE20 && c <= 0xFE2F) || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F) ||
           (c >= 0xE0100 && c <= 0xE01EF);
}

// CJK punctuation that never starts a line (the line-start rule of Chinese
// and Japanese typesetting): commas, stops, colons, ！ and ？, ellipses,
// closing brackets and quotes. It stays with the character before it.
bool never_starts_line(char32_t c) {
    constexpr std::u32string_view closing = U"、。，．：；！？…‥）］｝〉》」』】〕〗〙〛〞”’｡｣､";
    return closing.find(c) != std::u32string_view::npos;
}

bool is_regional_indicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

// The start of the character holding byte `offset`; offsets at or past the
// end stay as they are (a caret there lies in no line).
std::uint64_t character_start(std::string_view s, std::uint64_t offset) {
    if (offset >= s.size()) return offset;
    std::uint64_t start = 0;
    for (auto at : text::scalar_indices(s)) {
        if (at.offset > offset) break;
        start = at.offset;
    }
    return start;
}

std::string_view slice(std::string_view s, ByteRange r) {
    return s.substr(static_cast<std::size_t>(r.start), static_cast<std::size_t>(r.end - r.start));
}

layout::Style caret_style(Size size) {
    layout::Style s;
    s.size = {layout::Dimension::length(size.width), layout::Dimension::length(size.height)};
    // A line that overflows its field shrinks its items; the caret would be
    // the one to lose its width, as text keeps its measured width.
    s.flex_shrink = 0;
    return s;
}

Result<NodeId> caret_node(Scene& scene, const FlowInput& input) {
    BoxContent box;
    box.fill.value = Fill::Solid{input.caret_color};
    box.radius = 0;
    return scene.add_node(caret_style(input.caret_size), Content::box(std::move(box)), {});
}

Result<NodeId> line_node(Scene& scene, const FlowInput& input, const std::vector<NodeId>& children) {
    layout::Style s;
    s.flex_direction = layout::FlexDirection::Row;
    s.flex_wrap = input.wrap ? layout::FlexWrap::Wrap : layout::FlexWrap::NoWrap;
    s.min_size.height = layout::Dimension::length(input.style.line_height);
    return scene.add_node(s, Content::none(), children);
}

// The composition text, a node per unit, underlined and never masked.
Result<void> add_composition(Scene& scene, const FlowInput& input, std::vector<NodeId>& children) {
    TextStyle underlined = input.style;
    underlined.decoration = 1;
    for (ByteRange unit : split_units(input.preedit)) {
        auto node = text_node(scene, std::string(slice(input.preedit, unit)), underlined);
        if (!node) return err(std::move(node).error());
        children.push_back(*node);
    }
    return {};
}

// The line's runs with those of [a, b) each wrapped in a selection node;
// the Run items keep naming the run nodes.
Result<void> add_selected_line(Scene& scene, const FlowInput& input, ByteRange line, std::uint64_t a,
                               std::uint64_t b, std::vector<NodeId>& children, std::vector<FlowItem>& items) {
    if (auto r = add_runs(scene, input, {line.start, a}, children, items); !r) return r;
    std::vector<NodeId> selected;
    if (auto r = add_runs(scene, input, {a, b}, selected, items); !r) return r;
    for (NodeId run : selected) {
        auto highlight = scene.add_node({}, input.selection, {run});
        if (!highlight) return err(std::move(highlight).error());
        children.push_back(*highlight);
    }
    return add_runs(scene, input, {b, line.end}, children, items);
}

Result<Flow> build_empty(Scene& scene, const FlowInput& input) {
    Flow flow;
    std::vector<NodeId> children;
    if (input.focused) {
        auto caret = caret_node(scene, input);
        if (!caret) return err(std::move(caret).error());
        children.push_back(*caret);
        flow.caret = *caret;
        flow.items.push_back({FlowItem::Caret{*caret}});
    }
    if (!input.placeholder.empty()) {
        // A wrapping field's placeholder wraps at the field's width like its
        // text would; it may shrink below its one-line width for that.
        TextStyle style = input.placeholder_style;
        style.wrap = input.wrap;
        layout::Style box;
        if (input.wrap) box.min_size.width = layout::Dimension::length(0);
        auto placeholder = scene.add_node(box, Content::text(input.placeholder, style), {});
        if (!placeholder) return err(std::move(placeholder).error());
        children.push_back(*placeholder);
    }
    // No Line item: there is no text for a pointer to land in.
    auto line = line_node(scene, input, children);
    if (!line) return err(std::move(line).error());
    flow.lines.push_back(*line);
    return flow;
}

}  // namespace

std::vector<ByteRange> split_units(std::string_view s) {
    std::vector<ByteRange> units;
    std::uint64_t start = 0;
    std::uint32_t ascii_count = 0;
    bool last_not_ascii = false;
    bool space_seen = false;
    bool after_joiner = false;
    bool open_indicator = false;
    for (auto [offset, length, c] : text::scalar_indices(s)) {
        const std::uint64_t p = offset;
        const bool pairs_indicator = open_indicator && is_regional_indicator(c);
        const bool space = text::is_white_space(c);
        const bool ascii = c < 0x80;
        // White space never starts a unit: it stays with the word before
        // it, so a wrapped row ends in its spaces instead of starting with them.
        if (!(after_joiner || joins_previous(c) || pairs_indicator || never_starts_line(c)) && p != start && !space) {
            // Latin words break at spaces and after 16 letters, every other
            // character is a unit of its own.
            if (last_not_ascii || space_seen || !ascii || ascii_count >= max_ascii_unit) {
                units.push_back({start, p});
                start = p;
                ascii_count = 0;
            }
            last_not_ascii = false;
            space_seen = false;
        }
        open_indicator = is_regional_indicator(c) && !pairs_indicator;
        after_joiner = c == zero_width_joiner;
        if (space) {
            space_seen = true;
        } else if (ascii) {
            ++ascii_count;
        } else {
            last_not_ascii = true;
        }
    }
    if (start < s.size()) units.push_back({start, s.size()});
    return units;
}

Result<NodeId> text_node(Scene& scene, std::string text, const TextStyle& style) {
    return scene.add_node({}, Content::text(std::move(text), style), {});
}

Result<void> add_runs(Scene& scene, const FlowInput& input, ByteRange range, std::vector<NodeId>& children,
                      std::vector<FlowItem>& items) {
    const std::string_view all = input.text;
    range.end = std::min<std::uint64_t>(range.end, all.size());
    range.start = std::min(range.start, range.end);
    if (range.start == range.end) {
        if (input.wrap) return {};
        auto empty = text_node(scene, {}, input.style);
        if (!empty) return err(std::move(empty).error());
        children.push_back(*empty);
        return {};
    }
    const std::string_view part = slice(all, range);
    for (ByteRange unit : split_units(part)) {
        const std::string_view unit_text = slice(part, unit);
        FlowItem::Run run;
        std::string shown;
        for (auto at : text::scalar_indices(unit_text)) {
            run.stops.push_back(range.start + unit.start + at.offset);
            if (input.masked) shown += bullet;
        }
        run.stops.push_back(range.start + unit.end);
        if (!input.masked) shown = unit_text;
        auto node = text_node(scene, std::move(shown), input.style);
        if (!node) return err(std::move(node).error());
        run.node = *node;
        children.push_back(*node);
        items.push_back({std::move(run)});
    }
    return {};
}

Result<Flow> build(Scene& scene, const FlowInput& input) {
    if (input.text.empty() && input.preedit.empty()) return build_empty(scene, input);

    const std::string_view all = input.text;
    const std::uint64_t caret = character_start(all, input.caret);
    const std::uint64_t selection_start = character_start(all, input.selection_start);
    const std::uint64_t selection_end = character_start(all, input.selection_end);
    const bool selecting = input.focused && selection_start < selection_end;

    Flow flow;
    std::uint64_t s = 0;
    while (true) {
        const std::size_t feed = all.find('\n', static_cast<std::size_t>(s));
        const std::uint64_t e = feed == std::string_view::npos ? all.size() : feed;
        std::vector<NodeId> children;
        if (selecting) {
            // Neither caret nor composition text shows beside a selection.
            const std::uint64_t a = std::clamp(selection_start, s, e);
            const std::uint64_t b = std::clamp(selection_end, s, e);
            if (auto r = add_selected_line(scene, input, {s, e}, a, b, children, flow.items); !r)
                return err(std::move(r).error());
        } else if (input.focused && s <= caret && caret <= e) {
            // The composition text sits at the caret, and the caret after it.
            if (auto r = add_runs(scene, input, {s, caret}, children, flow.items); !r) return err(std::move(r).error());
            if (auto r = add_composition(scene, input, children); !r) return err(std::move(r).error());
            auto node = caret_node(scene, input);
            if (!node) return err(std::move(node).error());
            children.push_back(*node);
            flow.caret = *node;
            flow.items.push_back({FlowItem::Caret{*node}});
            if (auto r = add_runs(scene, input, {caret, e}, children, flow.items); !r) return err(std::move(r).error());
        } else {
            if (auto r = add_runs(scene, input, {s, e}, children, flow.items); !r) return err(std::move(r).error());
        }
        auto line = line_node(scene, input, children);
        if (!line) return err(std::move(line).error());
        flow.items.push_back({FlowItem::Line{*line, s, e}});
        flow.lines.push_back(*line);
        if (feed == std::string_view::npos) break;
        s = e + 1;
    }
    return flow;
}

std::size_t fraction_index(std::size_t n, float t) {
    if (n == 0) return 0;
    const float clamped = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
    const auto last = n - 1;
    const auto index = veltrana::base::numbers::round_to_int<std::size_t>(static_cast<float>(last) * clamped);
    return std::min(index, last);
}

}  // namespace tessaline::text_field::flow
