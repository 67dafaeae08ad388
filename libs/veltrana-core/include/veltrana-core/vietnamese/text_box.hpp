#pragma once
// The buffer in which Vietnamese mode composes text: finished words in front,
// then the word being typed, kept both as its typed letters and as their
// Telex conversion so that the conversion can be undone and suggestions can
// see both.
//
// After every operation display() == text() + converted(), converted() is
// empty when letters() is, and literal() is false when letters() is empty.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace veltrana::core::vietnamese {

class TextBox {
public:
    // Words longer than this are shown as typed: no Vietnamese syllable needs
    // that many keys, and each key converts the whole word again.
    static constexpr std::size_t max_converted_letters = 32;

    const std::string& text() const { return text_; }
    const std::string& letters() const { return letters_; }
    const std::string& converted() const { return converted_; }
    const std::string& display() const { return display_; }
    bool literal() const { return literal_; }

    // Appends an ASCII letter to the current word; false (and nothing
    // changes) for any other character.
    bool push_letter(char32_t c);
    // Removes the current word's last letter, or with no current word the last
    // character of the finished text; false only when both are empty.
    bool pop_letter();
    // Shows the current word as typed; false when there is no word or its
    // conversion already equals its letters.
    bool keep_typed_letters();
    // Appends `piece` (the current conversion when none is given) and `c` to
    // the finished text and starts a new word; false when the piece is empty.
    bool append(std::optional<std::string_view> piece, char32_t c);
    // Replaces the finished text with `piece` and `c` (a suggestion that
    // extends the whole display); false when the piece is empty.
    bool replace_then_push(std::string_view piece, char32_t c);
    // Recomputes converted() and display() from letters().
    void refresh();

private:
    void start_word();

    std::string text_;
    std::string letters_;
    std::string converted_;
    std::string display_;
    bool literal_ = false;
};

}  // namespace veltrana::core::vietnamese
