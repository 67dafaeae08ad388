#pragma once
// Unicode properties of single characters, with the meanings Rust's char
// methods give them, so that rules written in those terms carry over exactly.
// Surrogates and values above U+10FFFF have none of these properties.

namespace veltrana::base::text {

// White_Space. Written out (the set has 25 members and has not changed since
// Unicode 6.0) because trimming asks this of nearly every character; a test
// checks it against ICU for every code point.
constexpr bool is_white_space(char32_t c) {
    if (c < 0x80) return c == U' ' || (c >= 0x09 && c <= 0x0D);
    switch (c) {
        case 0x0085: case 0x00A0: case 0x1680: case 0x2028: case 0x2029:
        case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

// Alphabetic (the derived property, as char::is_alphabetic).
bool is_alphabetic(char32_t c);
// General category Nd, Nl or No (as char::is_numeric): "5", "Ⅷ", "½", "②".
bool is_numeric(char32_t c);
bool is_alphanumeric(char32_t c);
// Script=Han: CJK ideographs, their radicals, 々 and 〇; not the punctuation
// and kana that only share Han's Script_Extensions.
bool is_han(char32_t c);

}  // namespace veltrana::base::text
