#pragma once
// What the windows hand the renderer for one paint, and the context in
// which a theme node is evaluated: its `when` conditions, the colour
// switches and the text bindings. Everything here is read-only during a
// build; names that mean nothing give false or no text, never an error.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "veltrana-render/theme/node.hpp"

namespace veltrana::render::renderer {

// One piece of a candidate's annotation; a sense is the run of pieces
// between two separators.
struct AnnotationPiece {
    std::string text;
    theme::ToneFilter tone = theme::ToneFilter::Gloss;
};

struct RenderItem {
    // The selection label, decimal; may be empty.
    std::string label;
    std::string text;
    // Byte ranges of `text` (end exclusive, ascending) that differ from the
    // previous composition.
    std::vector<std::pair<std::size_t, std::size_t>> diff;
    std::vector<AnnotationPiece> pieces;
    // Shown after the candidate, brackets included.
    std::optional<std::string> code;
    bool cloud = false;
};

enum class PreeditKind : std::uint8_t { Typed = 0, Rest = 1, Corrected = 2, AuxCode = 3, Underlined = 4 };

struct PreeditSegment {
    std::string text;
    PreeditKind kind = PreeditKind::Typed;
};

struct PreeditData {
    std::vector<PreeditSegment> segments;
    // In characters of the segments' texts joined.
    std::size_t caret = 0;
};

// One candidate-window frame.
struct RenderData {
    std::optional<std::size_t> highlight;
    std::vector<RenderItem> items;
    // Per-column widths in ems of the grid layout.
    std::vector<float> column_ems;
    std::string scheme;
    bool english = false;
    bool traditional = false;
    bool full_width = false;
    std::optional<PreeditData> preedit;
    // "1/3"; none with a single page.
    std::optional<std::string> page_text;
    std::optional<std::string> sentence;
    std::optional<std::string> notice;
    // Columns of the grid layout; 0 for a list.
    std::size_t columns = 0;
    bool has_previous_page = false;
    bool has_next_page = false;
    // Candidates built in reverse slot order (the list is drawn above the caret).
    bool reversed = false;
};

// One status-bar cell; the cell without text is the gear (settings) cell.
struct StatusCell {
    std::optional<std::string> text;
    bool emphasized = false;
};

// A small value copied down the tree; its references borrow from data that
// outlives the build.
struct NodeContext {
    const RenderData* data = nullptr;
    std::span<const StatusCell> cells;
    const RenderItem* item = nullptr;
    std::size_t item_index = 0;
    std::size_t item_count = 0;
    const StatusCell* cell = nullptr;
    std::size_t cell_index = 0;
    std::size_t cell_count = 0;
    bool in_grid = false;

    static NodeContext root(const RenderData& data, std::span<const StatusCell> cells = {});
    // The instance for slot `index` of `count` (an index past the items gives no item).
    NodeContext for_item(std::size_t index, std::size_t count) const;
    NodeContext for_cell(std::size_t index) const;

    // One condition name, exactly.
    bool test(std::string_view name) const;
    // A whole `when` text: alternatives split at "|", each trimmed and
    // optionally negated by a leading "!".
    bool matches(std::string_view when) const;
    // The text a binding path names, borrowed from the data.
    std::optional<std::string_view> text_of(std::string_view path) const;
};

}  // namespace veltrana::render::renderer
