#pragma once
// The terminal host's screen: the status, the help line, the lines typed so
// far, the line being edited with its inline composition, and the
// candidates of the current frame.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::host_app {

// Columns a character takes on a terminal: 2 for East Asian wide and full-
// width characters, 0 for combining marks and controls, else 1.
int column_width(char32_t c);
int text_width(std::u32string_view text);

inline constexpr std::string_view help_line =
    "Ctrl+Space/F2: Shift tap (中/英)  F3: menu  Enter: new line  Ctrl+C or Ctrl+D: quit";

struct ScreenState {
    std::vector<std::string> lines;  // finished lines, oldest first
    std::u32string text;             // the line being edited
    std::size_t caret = 0;
    bool composing = false;
    std::size_t composition_start = 0;
    std::size_t composition_end = 0;
    bool composition_underlined = false;

    std::string mode;      // the button's text; empty without a button
    std::string language;  // "Chinese", "English", "Vietnamese"
    bool connected = false;

    std::vector<std::string> candidates;
    std::uint32_t selection = 0;
    std::uint64_t page = 0;
    std::uint64_t page_count = 0;
    // The symbol panel is open: the candidates are the visible rows of its
    // grid, `columns` cells each, and the page is the highlighted row.
    bool symbol_panel = false;
    std::uint64_t columns = 0;

    // The input method's menu while it is open, one text per item, and the
    // item the arrows are on.
    std::vector<std::string> menu;
    std::size_t menu_selection = 0;

    int width = 80;
    int height = 24;
};

// The whole screen as terminal output, from the top-left corner, ending
// with the cursor at the caret.
std::string render(const ScreenState& state);

}  // namespace veltrana::host_app
