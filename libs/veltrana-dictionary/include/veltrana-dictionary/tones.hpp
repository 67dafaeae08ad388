#pragma once
// Tones of dictionary entries and the tone-marked spelling of pinyin. The
// dictionary keeps tones compactly (packed into a 16-bit field, or spilled to
// a text run for long words); readings are shown with marks (nǐ hǎo), and
// typed syllables are compared with readings whose marks are removed.
//
// A tone digit: 0 unknown, 1 to 4 the four tones, 5 the neutral tone.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::dictionary {

// The tones of one entry as the dictionary hands them out. A text form views
// the dictionary's tone arena and lives as long as the dictionary.
class EntryTones {
public:
    enum class Form : std::uint8_t { None, Packed, Text };

    EntryTones() = default;
    static EntryTones none() { return {}; }
    // The stored 16-bit field with bit 15 clear: tone i in bits 3i to 3i+2.
    static EntryTones packed(std::uint16_t field) {
        EntryTones t;
        t.form_ = Form::Packed;
        t.packed_ = field;
        return t;
    }
    // One ASCII digit per syllable.
    static EntryTones text(std::string_view digits) {
        EntryTones t;
        t.form_ = Form::Text;
        t.text_ = digits;
        return t;
    }

    Form form() const { return form_; }
    std::uint16_t packed_field() const { return packed_; }
    std::string_view text_digits() const { return text_; }

    // The tone of syllable i: 0 when none is known or i lies past what is
    // stored (a packed field holds five syllables).
    std::uint8_t digit(std::size_t i) const;
    // The tones of n syllables.
    std::vector<std::uint8_t> digits(std::size_t n) const;

    friend bool operator==(const EntryTones&, const EntryTones&) = default;

private:
    Form form_ = Form::None;
    std::uint16_t packed_ = 0;
    std::string_view text_;
};

namespace pinyin {

// The syllable with "ü" for every "v" and, for tones 1 to 4, the mark on the
// vowel that carries it: the first a, else the first e, else the o of "ou",
// else the last of i, o, u, ü. A syllable without one of these vowels (m, ng)
// gets the combining mark after its first character. Only lower-case letters
// are recognised.
std::string tone_marked(std::string_view syllable, std::uint8_t tone);

// The text with tone marks removed (combining marks U+0300 to U+030C dropped,
// marked a e i o u made plain) and every ü, marked or not, written as "v".
// Other characters, invalid bytes included, stay as they are.
std::string strip_tone_marks(std::string_view text);

}  // namespace pinyin
}  // namespace veltrana::dictionary
