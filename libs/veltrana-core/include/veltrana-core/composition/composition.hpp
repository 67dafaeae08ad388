#pragma once
// The keys typed for the text being composed, a byte cursor inside them, the
// Shift capitals (stored lower-case, one mark per character) and the
// single-character filter flag. The engine session owns one and edits it
// key by key; the candidate query reads it on every keystroke.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::composition {

class Composition {
public:
    Composition() = default;

    const std::string& text() const { return text_; }
    // One entry per character: 1 when it was typed as a capital with Shift.
    const std::vector<std::uint8_t>& capital_marks() const { return capital_marks_; }
    // A byte offset on a character boundary, 0 to the text's length.
    std::size_t cursor() const { return cursor_; }
    bool single_chars() const { return single_chars_; }
    bool empty() const { return text_.empty(); }

    // Set by the key dispatch; an empty composition never keeps it.
    void set_single_chars(bool on) { single_chars_ = on && !text_.empty(); }
    // Moves the cursor to `byte`, clamped to the text and moved back to the
    // start of the character it falls in.
    void set_cursor(std::size_t byte);

    // The bytes before the cursor, or the whole text when the cursor is at
    // either end.
    std::string_view text_before_cursor() const;
    std::size_t cursor_char_index() const;

    // Inserts at the cursor; an apostrophe is dropped at the start and next
    // to another apostrophe. False when nothing was inserted.
    bool insert_char(char32_t ch);
    // A..Z goes in lower-case and marked as a capital.
    bool insert_capital(char32_t ch);
    // Removes the character before the cursor; false at position 0.
    bool backspace();
    // Removes the first min(n, length) bytes (after a committed prefix).
    void drain_to(std::size_t n);
    // The first p bytes with the Shift capitals restored.
    std::string prefix_string(std::size_t p) const;
    // A separate composition of the first min(n, length) bytes, cursor at
    // its end, filter off.
    Composition truncated(std::size_t n) const;
    // Puts a piece (a text and its marks, as truncated() gives) in front.
    void prepend(std::string_view text, std::span<const std::uint8_t> marks);
    void prepend(const Composition& piece) { prepend(piece.text(), piece.capital_marks()); }

    friend bool operator==(const Composition&, const Composition&) = default;

private:
    // Positions from outside are brought onto a character boundary (moved
    // back) so that text and marks never fall out of step.
    std::size_t boundary_at_or_before(std::size_t byte) const;

    std::string text_;
    std::vector<std::uint8_t> capital_marks_;
    std::size_t cursor_ = 0;
    bool single_chars_ = false;
};

}  // namespace veltrana::core::composition
