#include "screen.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "veltrana-base/text/utf8.hpp"

namespace veltrana::host_app {

namespace {

constexpr std::string_view underline_on = "\x1b[4m";
constexpr std::string_view reverse_on = "\x1b[7m";
constexpr std::string_view attributes_off = "\x1b[0m";
constexpr std::string_view clear_to_end_of_line = "\x1b[K";

void append(std::string& out, std::u32string_view text) {
    for (char32_t c : text) {
        // Control characters would move the terminal's cursor.
        base::text::append_utf8(out, c < 0x20 || (c >= 0x7F && c < 0xA0) ? U'\uFFFD' : c);
    }
}

// The text cut to `width` columns.
std::string clip(std::string_view utf8, int width) {
    const auto chars = base::text::decode_utf32(utf8);
    std::size_t n = 0;
    int used = 0;
    while (n < chars.size() && used + column_width(chars[n]) <= width) used += column_width(chars[n++]);
    std::string out;
    append(out, std::u32string_view(chars).substr(0, n));
    return out;
}


// The candidates on one line, numbered, the highlighted one in reverse
// video. While the panel shows its translation draft (the inline text) they
// are the composition's, which go into the draft.
void render_list(std::string& out, const ScreenState& state, int width) {
    int columns = 0;
    if (state.symbol_panel) {
        constexpr std::string_view heading = "[Translation panel: Enter commits, Esc closes] ";
        out += heading;
        columns += static_cast<int>(heading.size());
    }
    for (std::size_t i = 0; i < state.candidates.size(); ++i) {
        std::string item = fmt::format("{}.{}", i + 1, state.candidates[i]);
        const int item_width = text_width(base::text::decode_utf32(item)) + 1;
        if (columns + item_width > width - 12) break;
        if (i == state.selection) {
            out += reverse_on;
            out += clip(item, width);
            out += attributes_off;
        } else {
            out += clip(item, width);
        }
        out += ' ';
        columns += item_width;
    }
    if (state.page_count > 1) out += fmt::format(" ({}/{})", state.page + 1, state.page_count);
}

// The symbol panel: a heading, then its visible rows. The digits commit the
// cells of the highlighted row, so only that row is numbered. Each cell
// starts at a fixed column, so that a glyph the terminal draws wider than
// counted shifts nothing after it.
void render_grid(std::string& out, const ScreenState& state, int width, std::size_t rows) {
    const auto columns = static_cast<std::size_t>(state.columns);
    std::string heading = "Symbol panel";
    if (state.page_count > 1) heading += fmt::format(" {}/{}", state.page + 1, state.page_count);
    heading += ": 1-9/Space commit, arrows move, [ ] category, Esc closes";
    out += clip(heading, width);
    out += clear_to_end_of_line;
    out += "\r\n";

    int cell_width = 1;
    for (const auto& cell : state.candidates) cell_width = std::max(cell_width, text_width(base::text::decode_utf32(cell)));
    const int label = 2;  // "1." on the highlighted row
    const int step = label + cell_width + 2;
    const std::size_t selected_row = state.selection / columns;
    for (std::size_t r = 0; r < rows; ++r) {
        // Cells are placed, not written over the whole row: clear it first.
        out += clear_to_end_of_line;
        for (std::size_t c = 0; c < columns; ++c) {
            const std::size_t i = r * columns + c;
            if (i >= state.candidates.size()) break;
            if (state.candidates[i].empty()) continue;
            const int at = 2 + static_cast<int>(c) * step;
            if (at + label + cell_width > width) break;
            out += fmt::format("\x1b[{}G", at + 1);
            out += r == selected_row && c < 9 ? fmt::format("{}.", c + 1) : std::string(label, ' ');
            const std::string text = clip(state.candidates[i], cell_width);
            if (i == state.selection && !text.empty()) {
                out += reverse_on;
                out += text;
                out += attributes_off;
            } else {
                out += text;
            }
        }
        out += clear_to_end_of_line;
        if (r + 1 < rows) out += "\r\n";
    }
}

// The menu: a heading, then its items numbered, the one the arrows are on
// in reverse video.
void render_menu(std::string& out, const ScreenState& state, int width, std::size_t rows) {
    out += clip("Menu: 1-9 or arrows and Enter pick, Esc closes", width);
    out += clear_to_end_of_line;
    for (std::size_t i = 0; i < rows; ++i) {
        out += "\r\n";
        const std::string item = clip(fmt::format("  {}. {}", i + 1, state.menu[i]), width);
        if (i == state.menu_selection) {
            out += reverse_on;
            out += item;
            out += attributes_off;
        } else {
            out += item;
        }
        out += clear_to_end_of_line;
    }
}

// The symbols below U+1F000 that terminals draw two columns wide: those
// shown as emoji by default.
bool wide_symbol(char32_t c) {
    static constexpr char32_t ranges[][2] = {
        {0x231A, 0x231B}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0}, {0x23F3, 0x23F3}, {0x25FD, 0x25FE},
        {0x2614, 0x2615}, {0x2648, 0x2653}, {0x267F, 0x267F}, {0x2693, 0x2693}, {0x26A1, 0x26A1},
        {0x26AA, 0x26AB}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26CE, 0x26CE}, {0x26D4, 0x26D4},
        {0x26EA, 0x26EA}, {0x26F2, 0x26F3}, {0x26F5, 0x26F5}, {0x26FA, 0x26FA}, {0x26FD, 0x26FD},
        {0x2705, 0x2705}, {0x270A, 0x270B}, {0x2728, 0x2728}, {0x274C, 0x274C}, {0x274E, 0x274E},
        {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2795, 0x2797}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF},
        {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
        {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A},
    };
    if (c < 0x231A || c > 0x1F19A) return false;
    for (const auto& r : ranges) {
        if (c >= r[0] && c <= r[1]) return true;
    }
    return false;
}

}  // namespace

int column_width(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return 1;  // shown as U+FFFD
    if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x200B && c <= 0x200F) || (c >= 0xFE00 && c <= 0xFE0F)) return 0;
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
                      (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
                      (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) ||
                      (c >= 0x1F300 && c <= 0x1F64F) || (c >= 0x1F680 && c <= 0x1F6FF) ||
                      (c >= 0x1F7E0 && c <= 0x1F7EB) || (c >= 0x1F900 && c <= 0x1F9FF) ||
                      (c >= 0x1FA70 && c <= 0x1FAFF) || (c >= 0x1F200 && c <= 0x1F2FF) ||
                      (c >= 0x20000 && c <= 0x3FFFD) || wide_symbol(c);
    return wide ? 2 : 1;
}

int text_width(std::u32string_view text) {
    int width = 0;
    for (char32_t c : text) width += column_width(c);
    return width;
}

std::string render(const ScreenState& state) {
    const int width = std::max(state.width, 20);
    const int height = std::max(state.height, 6);
    std::string out = "\x1b[H";
    int row = 0;
    auto line = [&](std::string_view text) {
        out += text;
        out += clear_to_end_of_line;
        out += "\r\n";
        ++row;
    };

    std::string status = "Veltrana";
    if (!state.mode.empty()) status += "  [" + state.mode + "]";
    if (!state.language.empty()) status += "  " + state.language;
    status += state.connected ? "  engine connected" : "  engine not connected";
    line(clip(status, width));
    line(clip(help_line, width));

    // Below the edit line: the menu, the panel's heading and rows, or the
    // one line of candidates; never more than the screen holds.
    const int most_rows = height - row - 2;
    const bool menu = !state.menu.empty();
    const bool grid = !menu && state.symbol_panel && state.columns > 0;
    std::size_t rows_below = 0;
    if (menu) rows_below = state.menu.size();
    if (grid) rows_below = (state.candidates.size() + state.columns - 1) / static_cast<std::size_t>(state.columns);
    rows_below = std::min<std::size_t>(rows_below, static_cast<std::size_t>(std::max(most_rows, 1)));
    const int below = menu || grid ? 1 + static_cast<int>(rows_below) : 1;

    // Earlier lines: as many of the last ones as leave room for the edit
    // line and the candidates.
    const int room = std::max(0, height - row - 1 - below);
    const std::size_t shown = std::min<std::size_t>(state.lines.size(), static_cast<std::size_t>(room));
    for (std::size_t i = state.lines.size() - shown; i < state.lines.size(); ++i) line(clip("  " + state.lines[i], width));

    // The edit line scrolls sideways to keep the caret in view.
    const std::u32string_view text = state.text;
    const std::size_t caret = std::min(state.caret, text.size());
    const int prompt = 2;
    const int room_columns = width - prompt - 1;
    std::size_t first = 0;
    while (first < caret && text_width(text.substr(first, caret - first)) > room_columns) ++first;
    std::size_t last = first;
    int used = 0;
    while (last < text.size() && used + column_width(text[last]) <= room_columns) used += column_width(text[last++]);
    const std::size_t comp_start = state.composing ? std::clamp(state.composition_start, first, last) : last;
    const std::size_t comp_end = state.composing ? std::clamp(state.composition_end, comp_start, last) : last;
    const int edit_row = row;
    std::string edit = "> ";
    append(edit, text.substr(first, comp_start - first));
    if (comp_end > comp_start) {
        if (state.composition_underlined) edit += underline_on;
        append(edit, text.substr(comp_start, comp_end - comp_start));
        if (state.composition_underlined) edit += attributes_off;
    }
    append(edit, text.substr(comp_end, last - comp_end));
    line(edit);

    if (menu) {
        render_menu(out, state, width, rows_below);
    } else if (grid) {
        render_grid(out, state, width, rows_below);
    } else {
        render_list(out, state, width);
    }
    out += clear_to_end_of_line;
    out += "\x1b[J";

    const int caret_column = prompt + text_width(text.substr(first, caret - first));
    out += fmt::format("\x1b[{};{}H", edit_row + 1, caret_column + 1);
    return out;
}

}  // namespace veltrana::host_app
