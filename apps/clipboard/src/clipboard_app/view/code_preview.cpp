/*
 * Turns an item's raw text into a short column of scene nodes for a card. Both code_lines and
 * text_lines go through split_lines, which walks the source once and lets append build each line
 * within its budget; preview_lines then lays the result out. Span offsets change meaning on the
 * way: the highlighter's count bytes of the source, a CodeLine's count bytes of its own widened
 * text, and the two must not be mixed. file_names shares the line limit but returns plain strings,
 * which the card lays out itself.
 */
#include "clipboard_app/view/code_preview.hpp"

#include <algorithm>
#include <optional>

#include "clipboard_app/view/palette.hpp"
#include "tessaline/widgets/text_field/edit.hpp"

namespace veltrana::clipboard_app::view {

namespace layout = tessaline::layout;
using tessaline::Color;
using tessaline::Content;
using tessaline::NodeId;
namespace edit = tessaline::text_field::edit;

namespace {

// Appends [from, to) of `text` to the line, tabs widened, as far as the
// line's character budget lasts; a coloured piece becomes a span.
void append(CodeLine& line, std::size_t& budget, std::string_view text, std::size_t from, std::size_t to,
            std::optional<code::HighlightKind> kind) {
    // Callers pass gaps without checking them: an empty or reversed range adds nothing, and so
    // does any piece after the budget is spent.
    if (from >= to || budget == 0) return;
    std::string piece;
    for (char c : text.substr(from, to - from)) {
        // Widened before the budget is charged, so one tab costs four characters of it.
        if (c == '\t') piece += "    ";
        else piece += c;
    }
    std::size_t cut = 0;
    while (cut < piece.size() && budget > 0) {
        cut = edit::next_boundary(piece, cut);
        --budget;
    }
    if (cut == 0) return;
    // Measured in the widened line, not in the source: in "\tint x" a keyword at source bytes 1 to
    // 4 is stored as the span 4 to 7.
    const std::size_t start = line.text.size();
    line.text.append(piece, 0, cut);
    if (kind) line.spans.push_back({start, line.text.size(), *kind});
}

// The first lines of `text` with the coloured `spans` (in text order) cut
// to them; the text after the last line taken is never looked at.
std::vector<CodeLine> split_lines(std::string_view text, const std::vector<code::HighlightSpan>& spans) {
    std::vector<CodeLine> lines;
    std::size_t pos = 0, first_span = 0;
    // A closing "\n" leaves no empty line after it; an empty text has none.
    while (pos < text.size() && lines.size() < code_preview_lines) {
        const std::size_t newline = text.find('\n', pos);
        // Without a newline the line runs to the end of the text. The loop below then drops the
        // "\r" of a "\r\n" ending; a blank line shrinks to end == pos and is still added, with no
        // text.
        std::size_t end = newline == std::string_view::npos ? text.size() : newline;
        while (end > pos && (text[end - 1] == '\r' || text[end - 1] == '\n')) --end;
        CodeLine line;
        // One budget for the whole line, shared by its plain and coloured pieces.
        std::size_t budget = code_preview_columns;
        // A span may run over several lines (a block comment): it is dropped
        // only once it ends before this line.
        while (first_span < spans.size() && spans[first_span].end <= pos) ++first_span;
        std::size_t at = pos;
        // Starts at the first span still alive and stops at the first one that begins at or after
        // the line's end. This relies on the spans being in text order.
        for (std::size_t k = first_span; k < spans.size() && spans[k].start < end; ++k) {
            // Clamped to this line, so a comment over three lines gives each of them its own part.
            // On a blank line the clamped range is empty and leaves no span.
            const std::size_t from = std::max(spans[k].start, pos), to = std::min(spans[k].end, end);
            append(line, budget, text, at, from, std::nullopt);
            append(line, budget, text, from, to, spans[k].kind);
            at = std::max(at, to);
        }
        // The plain rest after the last span, or the whole line when there is none.
        append(line, budget, text, at, end, std::nullopt);
        lines.push_back(std::move(line));
        // Needed before the step below: npos + 1 wraps to 0, which would start again at the first
        // line.
        if (newline == std::string_view::npos) break;
        pos = newline + 1;
    }
    return lines;
}

}  // namespace

std::vector<CodeLine> code_lines(std::string_view full) {
    // The highlighter gets the same shortened view that is split afterwards, so its offsets fit
    // the text they are applied to.
    const std::string_view text = full.substr(0, edit::floor_boundary(full, code_preview_bytes));
    return split_lines(text, code::highlight::spans(text));
}

std::vector<CodeLine> text_lines(std::string_view text) { return split_lines(text, {}); }

std::vector<std::string> file_names(std::string_view paths) {
    std::vector<std::string> names;
    std::size_t pos = 0;
    while (pos < paths.size() && names.size() < code_preview_lines) {
        const std::size_t newline = paths.find('\n', pos);
        std::string_view line = paths.substr(pos, newline == std::string_view::npos ? std::string_view::npos : newline - pos);
        // The last path may lack its "\n", but each line can carry a "\r" from a "\r\n" list.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t slash = line.find_last_of("/\\");
        const std::string_view name = slash == std::string_view::npos ? line : line.substr(slash + 1);
        // "/home/a/b.txt" gives "b.txt". "C:\" and "/home/a/" have nothing after their last
        // separator, so the whole line is kept instead of an empty name.
        names.emplace_back(name.empty() || name == "." || name == ".." ? line : name);
        if (newline == std::string_view::npos) break;
        pos = newline + 1;
    }
    return names;
}

Color code_colour(code::HighlightKind kind, bool dark) {
    // The accent pair and the backdrop flag are fillers here: in palette() each touches a single
    // entry, and the rest follows `dark` alone.
    const Palette colours = palette(dark, 0, false);
    switch (kind) {
    case code::HighlightKind::Keyword: return colours.code_keyword;
    case code::HighlightKind::String: return colours.code_string;
    case code::HighlightKind::Comment: return colours.code_comment;
    case code::HighlightKind::Number: return colours.code_number;
    }
    // Reached only by a value outside the listed kinds, since each case returns.
    return colours.text;
}

std::vector<std::string> mono_families() {
    return {"Cascadia Mono", "Consolas", "DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono", "Courier New"};
}

namespace {

// Takes the lines by value because it moves their texts into the scene's content. Each line
// becomes one row, and the first node that fails ends the work with its error.
tessaline::Result<NodeId> preview_lines(tessaline::ui::FrameScene& f, std::vector<CodeLine> lines,
                                        const tessaline::TextStyle& style, bool dark, float width) {
    const Color text_colour = style.color;
    std::vector<NodeId> rows;
    for (CodeLine& line : lines) {
        // An empty line still takes its height.
        if (line.text.empty()) line.text = " ";
        layout::Style row;
        row.size.width = layout::Dimension::length(width);
        // In a column shrinking acts on the height: 0 keeps rows whole when the card's body is too
        // low for them, and the body's clip cuts the surplus.
        row.flex_shrink = 0;
        tessaline::Result<NodeId> node = NodeId{};
        if (line.spans.empty()) {
            node = f.scene.add_node(row, Content::text(std::move(line.text), style), {});
        } else {
            // Rich text shows only what its spans cover: the plain pieces
            // between the coloured ones are spans too.
            std::vector<tessaline::TextSpan> spans;
            // Skips empty ranges, which arise when a coloured span opens or closes the line or two
            // of them touch.
            const auto add = [&spans](std::size_t from, std::size_t to, Color c) {
                if (from < to) spans.push_back({from, to, {c.red(), c.green(), c.blue(), c.alpha()}});
            };
            // `at` is the end of what is covered so far. For "    int x" with the span 4 to 7 the
            // result is 0 to 4 plain, 4 to 7 coloured, 7 to 9 plain.
            std::size_t at = 0;
            for (const CodeLine::Span& s : line.spans) {
                add(at, s.start, text_colour);
                add(s.start, s.end, code_colour(s.kind, dark));
                at = s.end;
            }
            // Must come before the text is moved out below, as it still reads its length.
            add(at, line.text.size(), text_colour);
            node = f.scene.add_node(row, Content::spans(std::move(line.text), std::move(spans), style), {});
        }
        if (!node) return node;
        rows.push_back(*node);
    }
    layout::Style column;
    column.flex_direction = layout::FlexDirection::Column;
    column.size.width = layout::Dimension::length(width);
    column.flex_shrink = 0;
    // Long lines stop at the preview's own edge: the card keeps its padding.
    auto node = f.scene.add_node(column, Content::none(), rows);
    if (node) f.scene.set_clip(*node, 0);
    return node;
}

}  // namespace

tessaline::Result<NodeId> code_preview(tessaline::ui::FrameScene& f, const tessaline::widgets::UiMetrics& m,
                                       std::string_view text, std::uint16_t mono, Color text_colour, bool dark,
                                       float width) {
    tessaline::TextStyle style;
    // `size` is scaled and `point_size` is not: at scale 1.5 they are 18 and 12.
    style.size = 12 * m.scale;
    style.point_size = 12;
    style.line_height = m.line_height_for(12);
    style.color = text_colour;
    style.family = mono;
    return preview_lines(f, code_lines(text), style, dark, width);
}

tessaline::Result<NodeId> text_preview(tessaline::ui::FrameScene& f, const tessaline::widgets::UiMetrics& m,
                                       std::string_view text, Color text_colour, float width) {
    tessaline::TextStyle style;
    style.size = 14 * m.scale;
    style.point_size = 14;
    style.line_height = m.line_height_for(14);
    style.color = text_colour;
    style.family = m.family;
    // The `false` for dark has no effect: text_lines makes no spans, so no syntax colour is asked
    // for.
    return preview_lines(f, text_lines(text), style, false, width);
}

}  // namespace veltrana::clipboard_app::view
