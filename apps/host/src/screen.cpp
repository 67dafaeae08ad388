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

}  // namespace

int column_width(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return 1;  // shown as U+FFFD
    if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x200B && c <= 0x200F) || (c >= 0xFE00 && c <= 0xFE0F)) return 0;
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
                      (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
                      (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) ||
                      (c >= 0x1F300 && c <= 0x1F64F) || (c >= 0x1F900 && c <= 0x1F9FF) ||
                      (c >= 0x20000 && c <= 0x3FFFD);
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

    // Earlier lines: as many of the last ones as leave room for the edit
    // line and the candidates.
    const int room = std::max(0, height - row - 2);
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

    // The candidates, numbered, the highlighted one in reverse video.
    std::string candidates;
    int columns = 0;
    for (std::size_t i = 0; i < state.candidates.size(); ++i) {
        std::string item = fmt::format("{}.{}", i + 1, state.candidates[i]);
        const int item_width = text_width(base::text::decode_utf32(item)) + 1;
        if (columns + item_width > width - 12) break;
        if (i == state.selection) {
            candidates += reverse_on;
            candidates += clip(item, width);
            candidates += attributes_off;
        } else {
            candidates += clip(item, width);
        }
        candidates += ' ';
        columns += item_width;
    }
    if (state.page_count > 1) candidates += fmt::format(" ({}/{})", state.page + 1, state.page_count);
    out += candidates;
    out += clear_to_end_of_line;
    out += "\x1b[J";

    const int caret_column = prompt + text_width(text.substr(first, caret - first));
    out += fmt::format("\x1b[{};{}H", edit_row + 1, caret_column + 1);
    return out;
}

}  // namespace veltrana::host_app
