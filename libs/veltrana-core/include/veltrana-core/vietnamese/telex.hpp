#pragma once
// Telex, the common way of typing Vietnamese on a Latin keyboard: letters are
// typed plainly and a few keys mark the word.
//
//   aa â, ee ê, oo ô, aw ă, ow ơ, uw ư, uow ươ, dd đ, w after consonants ư;
//   s sắc, f huyền, r hỏi, x ngã, j nặng, z takes the tone off.
//
// A mark key may come after the rest of the word ("tieengs" and "tiengse"
// both give tiếng, "vieetj" việt), and the tone is placed on the vowel the
// orthography asks for whenever the word changes (the classic placement:
// hòa, thủy, của; marked vowels first: người, tiếng). Pressing a mark key
// again undoes it and types the key itself ("ass" gives as, "ddd" dd); after
// such an undo the rest of the word is taken as typed, which is how a word
// like "class" gets through (type "classs").
//
// One converter composes one word; the text box starts a fresh one per word.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::vietnamese {

class TelexConverter {
public:
    // One typed key. Keys other than ASCII letters are taken as typed.
    void push(char32_t key);
    // The word as it reads now, in NFC (precomposed letters).
    std::string text() const;
    void clear();

private:
    enum class Mark : std::uint8_t { None, Circumflex, Breve, Horn, Stroke };
    struct Letter {
        char32_t ch = 0;   // lower-case for ASCII letters
        bool upper = false;
        Mark mark = Mark::None;
        bool from_w = false;  // an ư made from a w typed after consonants
        bool paired = false;  // the u of a ươ made by one w (shown as u in open "uơ")
    };
    // Where the vowels sit: the nucleus is [begin, end), after the initial
    // consonants (qu and gi count as initials before another vowel).
    struct Shape {
        std::size_t begin = 0;
        std::size_t end = 0;
        bool final_ok = false;  // what follows the nucleus is a Vietnamese final
        bool has_nucleus() const { return begin < end; }
    };

    Shape shape() const;
    std::size_t tone_position(const Shape& s) const;
    bool shows_horn(std::size_t i, const Shape& s) const;
    void append_literal(char32_t key);
    bool apply_tone(int tone, char32_t key, const Shape& s);
    bool apply_circumflex(char32_t base, char32_t key, const Shape& s);
    bool apply_w(char32_t key, const Shape& s);
    bool apply_stroke(char32_t key);

    std::vector<Letter> letters_;
    int tone_ = 0;  // 0 none, 1 huyền, 2 sắc, 3 hỏi, 4 ngã, 5 nặng
    bool raw_ = false;
};

// Feeds every key of `keys` (UTF-8) into a fresh converter.
std::string telex_to_vietnamese(std::string_view keys);

}  // namespace veltrana::core::vietnamese
