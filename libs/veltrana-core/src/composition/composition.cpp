/*
 * Edits a UTF-8 text with a cursor counted in bytes and a parallel list of capital marks counted
 * in characters. Letters are stored in lower case, and the marks restore their capitals on output.
 * Each edit has to change text, marks and cursor together, so character indexes are taken from the
 * cursor before the text changes. Cut positions from callers are first moved back to a character
 * boundary.
 */
#include "veltrana-core/composition/composition.hpp"

#include <algorithm>

#include "veltrana-base/text/utf8.hpp"

namespace veltrana::core::composition {

namespace {

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::size_t Composition::boundary_at_or_before(std::size_t byte) const {
    // A position past the end becomes the end, and one inside a character moves back to its first
    // byte. In "a中", four bytes long, 2 becomes 1 and 9 becomes 4.
    std::size_t p = std::min(byte, text_.size());
    while (p > 0 && p < text_.size() && is_continuation(text_[p])) --p;
    return p;
}

void Composition::set_cursor(std::size_t byte) { cursor_ = boundary_at_or_before(byte); }

std::string_view Composition::text_before_cursor() const {
    // Only a cursor strictly inside the text cuts it; at the very start, as at the end, the whole
    // text is returned.
    if (cursor_ > 0 && cursor_ < text_.size()) return std::string_view(text_).substr(0, cursor_);
    return text_;
}

std::size_t Composition::cursor_char_index() const {
    return base::text::count_scalars(std::string_view(text_).substr(0, cursor_));
}

bool Composition::insert_char(char32_t ch) {
    if (ch == U'\'') {
        // An apostrophe is refused at the start and beside another one on either side, so typing
        // never makes an empty piece between two of them.
        if (cursor_ == 0 || text_[cursor_ - 1] == '\'' || (cursor_ < text_.size() && text_[cursor_] == '\'')) {
            return false;
        }
    }
    std::size_t k = cursor_char_index();
    std::string encoded = base::text::encode_utf8(ch);
    text_.insert(cursor_, encoded);
    // The new character starts unmarked, and the marks behind it shift along with their
    // characters. The min keeps the iterator in range if the list is shorter than the text.
    capital_marks_.insert(capital_marks_.begin() + static_cast<std::ptrdiff_t>(std::min(k, capital_marks_.size())), 0);
    cursor_ += encoded.size();
    return true;
}

bool Composition::insert_capital(char32_t ch) {
    std::size_t k = cursor_char_index();
    char32_t stored = ch >= U'A' && ch <= U'Z' ? ch - U'A' + U'a' : ch;
    // Marking only what went in: a dropped apostrophe must not mark the
    // character that follows the cursor.
    if (!insert_char(stored)) return false;
    if (k < capital_marks_.size()) capital_marks_[k] = 1;
    return true;
}

bool Composition::backspace() {
    if (cursor_ == 0) return false;
    // Index of the character before the cursor, taken while its bytes are still in the text.
    std::size_t k = cursor_char_index() - 1;
    std::size_t start = cursor_ - 1;
    while (start > 0 && is_continuation(text_[start])) --start;
    text_.erase(start, cursor_ - start);
    cursor_ = start;
    if (k < capital_marks_.size()) capital_marks_.erase(capital_marks_.begin() + static_cast<std::ptrdiff_t>(k));
    if (text_.empty()) single_chars_ = false;
    return true;
}

void Composition::drain_to(std::size_t n) {
    std::size_t m = boundary_at_or_before(n);
    std::size_t c = base::text::count_scalars(std::string_view(text_).substr(0, m));
    text_.erase(0, m);
    capital_marks_.erase(capital_marks_.begin(),
        capital_marks_.begin() + static_cast<std::ptrdiff_t>(std::min(c, capital_marks_.size())));
    // A cursor behind the cut moves back with its text; one inside or at the cut goes to the end
    // of what remains. Draining 2 bytes of "nihao" turns cursor 4 into 2, and draining 3 with the
    // cursor at 1 leaves "ao" with the cursor at 2.
    cursor_ = m < cursor_ ? cursor_ - m : text_.size();
    if (text_.empty()) single_chars_ = false;
}

std::string Composition::prefix_string(std::size_t p) const {
    std::string_view prefix = std::string_view(text_).substr(0, boundary_at_or_before(p));
    if (std::none_of(capital_marks_.begin(), capital_marks_.end(), [](std::uint8_t m) { return m == 1; })) {
        return std::string(prefix);
    }
    std::string out;
    out.reserve(prefix.size());
    std::size_t i = 0;
    for (auto [offset, length, c] : base::text::scalar_indices(prefix)) {
        std::string_view bytes = prefix.substr(offset, length);
        // `i` counts characters and `offset` bytes, since there is one mark per character. A mark
        // on anything but a to z has no effect.
        if (i < capital_marks_.size() && capital_marks_[i] == 1 && c >= U'a' && c <= U'z') {
            out += static_cast<char>(c - U'a' + U'A');
        } else {
            out += bytes;
        }
        ++i;
    }
    return out;
}

Composition Composition::truncated(std::size_t n) const {
    Composition out;
    std::size_t m = boundary_at_or_before(n);
    out.text_ = text_.substr(0, m);
    std::size_t c = std::min(base::text::count_scalars(out.text_), capital_marks_.size());
    out.capital_marks_.assign(capital_marks_.begin(), capital_marks_.begin() + static_cast<std::ptrdiff_t>(c));
    // The cursor goes to the end of the shortened text, wherever it was before; single_chars_ is
    // not carried over.
    out.cursor_ = m;
    return out;
}

void Composition::prepend(std::string_view text, std::span<const std::uint8_t> marks) {
    // A piece made elsewhere may not hold valid UTF-8 or one mark per
    // character; it is brought into shape so the invariants hold.
    std::string piece = base::text::from_utf8_lossy(text);
    std::size_t chars = base::text::count_scalars(piece);
    // Surplus marks are cut here and missing ones filled with 0 below.
    std::vector<std::uint8_t> piece_marks(marks.begin(), marks.begin() + static_cast<std::ptrdiff_t>(std::min(chars, marks.size())));
    piece_marks.resize(chars, 0);
    text_.insert(0, piece);
    capital_marks_.insert(capital_marks_.begin(), piece_marks.begin(), piece_marks.end());
    // Moved by the bytes added, so the cursor stays before the same character.
    cursor_ += piece.size();
}

}  // namespace veltrana::core::composition
