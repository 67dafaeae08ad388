/*
 * Reads the tone digits of an entry and converts pinyin syllables between plain and tone-marked
 * spelling. EntryTones hides whether its digits are packed into bits or kept as text, and answers
 * 0 where there is none. tone_marked spells v as ü, then lets mark_position choose the vowel to
 * replace with its marked form. strip_tone_marks goes the other way and returns ü, marked or not,
 * to v.
 */
#include "veltrana-dictionary/tones.hpp"

#include "veltrana-base/text/utf8.hpp"

#include <array>
#include <optional>

namespace veltrana::dictionary {

std::uint8_t EntryTones::digit(std::size_t i) const {
    switch (form_) {
        case Form::None:
            return 0;
        case Form::Packed:
            // Three bits per digit, the first lowest: a packed value of 25 (binary 011 001) gives
            // 1 for i = 0 and 3 for i = 1. The bound also keeps the shift at 12 or less.
            return i < 5 ? static_cast<std::uint8_t>((packed_ >> (3 * i)) & 0x7) : 0;
        case Form::Text: {
            if (i >= text_.size()) return 0;
            auto b = static_cast<unsigned char>(text_[i]);
            return b < '0' ? 0 : static_cast<std::uint8_t>(b - '0');
        }
    }
    return 0;
}

// Positions past the stored digits are filled with 0, so the result has n elements in every case.
std::vector<std::uint8_t> EntryTones::digits(std::size_t n) const {
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = digit(i);
    return out;
}

namespace pinyin {
namespace {

namespace text = base::text;

constexpr std::string_view u_umlaut = "\u00FC";

// Marked forms by vowel, tones 1 to 4.
struct MarkedVowel {
    char32_t vowel;
    std::array<char32_t, 4> marked;
};
constexpr std::array<MarkedVowel, 6> marked_vowels = {{
    {U'a', {U'\u0101', U'\u00E1', U'\u01CE', U'\u00E0'}},
    {U'e', {U'\u0113', U'\u00E9', U'\u011B', U'\u00E8'}},
    {U'i', {U'\u012B', U'\u00ED', U'\u01D0', U'\u00EC'}},
    {U'o', {U'\u014D', U'\u00F3', U'\u01D2', U'\u00F2'}},
    {U'u', {U'\u016B', U'\u00FA', U'\u01D4', U'\u00F9'}},
    {U'\u00FC', {U'\u01D6', U'\u01D8', U'\u01DA', U'\u01DC'}},
}};
// In the same tone order as the marked vowels, so both are indexed with tone - 1.
constexpr std::array<char32_t, 4> combining_marks = {U'\u0304', U'\u0301', U'\u030C', U'\u0300'};

// The tone must be 1 to 4, since tone - 1 is used as an index unchecked; tone_marked returns early
// for other values.
char32_t marked_form(char32_t vowel, std::uint8_t tone) {
    for (const auto& row : marked_vowels) {
        if (row.vowel == vowel) return row.marked[tone - 1];
    }
    return vowel;
}

// Byte offset of the vowel that carries the mark in `s` (already spelt
// with ü), or none.
std::optional<std::size_t> mark_position(std::string_view s) {
    // The order of tests is the rule: a, then e, then the o of "ou", then the last other vowel. So
    // "hao" marks a, "xue" marks e, "dou" marks o, "gui" marks i and "liu" marks u.
    if (auto a = s.find('a'); a != std::string_view::npos) return a;
    if (auto e = s.find('e'); e != std::string_view::npos) return e;
    if (auto ou = s.find("ou"); ou != std::string_view::npos) return ou;
    std::optional<std::size_t> last;
    for (auto [offset, length, c] : text::scalar_indices(s)) {
        (void)length;
        if (c == U'i' || c == U'o' || c == U'u' || c == U'\u00FC') last = offset;
    }
    return last;
}

// The plain letter of a marked vowel or ü, or none for any other character.
std::optional<char> plain_letter(char32_t c) {
    switch (c) {
        case U'\u00E0': case U'\u00E1': case U'\u0101': case U'\u01CE': return 'a';
        case U'\u00E8': case U'\u00E9': case U'\u0113': case U'\u011B': return 'e';
        case U'\u00EC': case U'\u00ED': case U'\u012B': case U'\u01D0': return 'i';
        case U'\u00F2': case U'\u00F3': case U'\u014D': case U'\u01D2': return 'o';
        case U'\u00F9': case U'\u00FA': case U'\u016B': case U'\u01D4': return 'u';
        case U'\u00FC': case U'\u01D6': case U'\u01D8': case U'\u01DA': case U'\u01DC': return 'v';
        default: return std::nullopt;
    }
}

}  // namespace

std::string tone_marked(std::string_view syllable, std::uint8_t tone) {
    std::string spelt;
    spelt.reserve(syllable.size() + 2);
    for (char c : syllable) {
        if (c == 'v') {
            spelt += u_umlaut;
        } else {
            spelt += c;
        }
    }
    // Any other tone adds no mark, but the ü spelling stays: "lv" with tone 5 gives "lü".
    if (tone < 1 || tone > 4) return spelt;

    std::string out;
    out.reserve(spelt.size() + 3);
    if (auto at = mark_position(spelt)) {
        // The vowel's byte length is needed because ü takes two bytes where a plain vowel takes
        // one.
        text::Decoded vowel = text::decode_utf8(spelt, *at);
        out.append(spelt, 0, *at);
        text::append_utf8(out, marked_form(vowel.scalar, tone));
        out.append(spelt, *at + vowel.length);
    } else if (!spelt.empty()) {
        // Without a vowel the mark follows the first character as a combining one: "ng" with tone
        // 2 becomes n, U+0301, g.
        std::size_t first = text::decode_utf8(spelt, 0).length;
        out.append(spelt, 0, first);
        text::append_utf8(out, combining_marks[tone - 1]);
        out.append(spelt, first);
    }
    return out;
}

std::string strip_tone_marks(std::string_view input) {
    std::string out;
    out.reserve(input.size());
    auto range = text::scalars(input);
    for (auto it = range.begin(); it != range.end(); ++it) {
        char32_t c = *it;
        if (it.valid()) {
            // The range covers the four marks in combining_marks, so syllables such as "ng" lose
            // theirs again.
            if (c >= U'\u0300' && c <= U'\u030C') continue;
            if (auto plain = plain_letter(c)) {
                out += *plain;
                continue;
            }
        }
        // Bytes that are not valid UTF-8 also land here and are copied unchanged.
        out.append(input.substr(it.offset(), it.length()));
    }
    return out;
}

}  // namespace pinyin
}  // namespace veltrana::dictionary
