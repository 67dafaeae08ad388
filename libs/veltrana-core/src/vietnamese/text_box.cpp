/*
 * Holds the text of an input box: text_ is finished, letters_ are the raw keys of the current word
 * and converted_ is how that word shows. display_ is rebuilt as text_ plus converted_ whenever one
 * of them changes. Each key converts the whole word again from letters_, so removing a key also
 * undoes its effect on earlier letters.
 */
#include "veltrana-core/vietnamese/text_box.hpp"

#include "veltrana-core/vietnamese/telex.hpp"

#include "veltrana-base/text/utf8.hpp"

namespace veltrana::core::vietnamese {

namespace text = base::text;

namespace {

bool is_tone_key(char c) {
    switch (c) {
        case 'f': case 'j': case 'r': case 's': case 'x':
        case 'F': case 'J': case 'R': case 'S': case 'X':
            return true;
        default:
            return false;
    }
}

// Removes the last whole UTF-8 character; an invalid byte run counts as one,
// as lossy decoding sees it.
void pop_character(std::string& s) {
    std::size_t last = 0;
    for (auto at : text::scalar_indices(s)) last = at.offset;
    s.erase(last);
}

}  // namespace

bool TextBox::push_letter(char32_t c) {
    bool letter = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
    if (!letter) return false;
    letters_.push_back(static_cast<char>(c));
    refresh();
    return true;
}

bool TextBox::pop_letter() {
    if (!letters_.empty()) {
        letters_.pop_back();
        // Removes a key, not a shown character: "as" shows á and goes back to a. Conversion also
        // resumes after keep_typed_letters.
        literal_ = false;
        refresh();
        return true;
    }
    if (text_.empty()) return false;
    pop_character(text_);
    display_ = text_ + converted_;
    return true;
}

bool TextBox::keep_typed_letters() {
    if (letters_.empty() || converted_ == letters_) return false;
    // Stays set for further letters of this word, until pop_letter or start_word clears it.
    literal_ = true;
    converted_ = letters_;
    display_ = text_ + converted_;
    return true;
}

bool TextBox::append(std::optional<std::string_view> piece, char32_t c) {
    // No piece means the converted word; a piece that is present but empty is refused, and nothing
    // changes.
    std::string taken = piece ? std::string(*piece) : converted_;
    if (taken.empty()) return false;
    text_ += taken;
    text::append_utf8(text_, c);
    start_word();
    return true;
}

bool TextBox::replace_then_push(std::string_view piece, char32_t c) {
    if (piece.empty()) return false;
    text_.assign(piece);
    text::append_utf8(text_, c);
    start_word();
    return true;
}

void TextBox::refresh() {
    if (letters_.empty()) {
        converted_.clear();
        display_ = text_;
        return;
    }
    bool as_typed = literal_ || letters_.front() == 'w' || letters_.front() == 'W' ||
                    letters_.size() > max_converted_letters;
    if (as_typed) {
        converted_ = letters_;
    } else {
        converted_ = telex_to_vietnamese(letters_);
        // A tone key typed twice leaves the key letter once, also where the
        // converter kept both.
        std::size_t n = letters_.size();
        // For "css" the converter has no vowel to mark and keeps both keys, so one is dropped and
        // "cs" shows. Tone keys are ASCII, so comparing bytes cannot match part of a longer
        // character.
        if (n >= 2 && letters_[n - 1] == letters_[n - 2] && is_tone_key(letters_[n - 1])) {
            std::size_t m = converted_.size();
            if (m >= 2 && converted_[m - 1] == letters_[n - 1] && converted_[m - 2] == letters_[n - 1]) {
                converted_.pop_back();
            }
        }
    }
    display_ = text_ + converted_;
}

void TextBox::start_word() {
    letters_.clear();
    converted_.clear();
    literal_ = false;
    display_ = text_;
}

}  // namespace veltrana::core::vietnamese
