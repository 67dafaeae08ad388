#pragma once
// Script tests of single characters and texts, used wherever a committed or
// candidate text is measured: the one CJK ideograph test of the engine, kana
// and Latin letters.

#include <string_view>

namespace veltrana::core::text {

// U+3400–U+4DBF, U+4E00–U+9FFF, U+F900–U+FAFF, U+20000–U+323AF. Not 々 or 〇.
constexpr bool is_cjk_ideograph(char32_t c) {
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x20000 && c <= 0x323AF);
}

// U+3041–U+30FF, U+31F0–U+31FF and the half-width U+FF66–U+FF9F.
constexpr bool is_kana(char32_t c) {
    return (c >= 0x3041 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF66 && c <= 0xFF9F);
}

// A to Z, a to z, and the alphabetic characters of U+00C0–U+024F.
bool is_latin_letter(char32_t c);

// At least two characters of the text are CJK ideographs, anywhere in it.
bool has_two_ideographs(std::string_view text);
// Whether any character of the text is a CJK ideograph.
bool has_cjk_ideograph(std::string_view text);

}  // namespace veltrana::core::text
