#pragma once
// The editing rules of a text field: one state record the application owns
// and one edit command at a time. Pure data: nothing here draws.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "tessaline/interact/input.hpp"

namespace tessaline::text_field {

struct TextFieldState {
    std::string text;
    // The input method's composition, shown at the caret, not yet text.
    std::string preedit;
    // Byte offsets on character boundaries, at most text.size().
    std::uint64_t caret = 0;
    std::uint64_t anchor = 0;
    bool multiline = false;

    std::uint64_t selection_start() const { return std::min(caret, anchor); }
    std::uint64_t selection_end() const { return std::max(caret, anchor); }
    // Caret and anchor both end right after the inserted text.
    void replace_selection(std::string_view with);
    std::optional<std::string> selected_text() const;
};

struct TextEdit {
    struct Key {
        ui::KeyInput input;
    };
    struct Text {
        ui::TextInput input;
    };
    struct Caret {
        std::uint64_t offset = 0;
    };
    std::variant<Key, Text, Caret> value;
};

namespace edit {

// The text a copy or a cut hands to the clipboard. A caret or anchor out
// of range or inside a character is pulled back to the nearest boundary
// first, so a state replaced from outside never makes an edit fault.
std::optional<std::string> apply(TextFieldState& state, const TextEdit& edit);

std::uint64_t next_boundary(std::string_view text, std::uint64_t p);
std::uint64_t prev_boundary(std::string_view text, std::uint64_t p);
// The offset at or before p that starts a character, p clamped to the text.
std::uint64_t floor_boundary(std::string_view text, std::uint64_t p);
// Line breaks as the field keeps them: "\r\n" and "\r" become "\n"; control
// characters are dropped, and "\n" too in a single-line field.
std::string normalise(std::string_view text, bool multiline);

}  // namespace edit
}  // namespace tessaline::text_field
