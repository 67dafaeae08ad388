// Character classes from the system's character types: the DLL carries no
// ICU. Characters beyond the Basic Multilingual Plane are classed by their
// blocks, which is all the text service asks of them (log classes of keys).

#include <windows.h>

#include "veltrana-base/text/properties.hpp"

namespace veltrana::base::text {

namespace {

WORD type1_of(char32_t c) {
    if (c > 0xFFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    const wchar_t unit = static_cast<wchar_t>(c);
    WORD type = 0;
    if (!GetStringTypeW(CT_CTYPE1, &unit, 1, &type)) return 0;
    return type;
}

// The supplementary ideograph planes.
bool supplementary_han(char32_t c) { return c >= 0x20000 && c <= 0x3FFFF; }

}  // namespace

bool is_han(char32_t c) {
    return (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x3038 && c <= 0x303B) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           c == 0x3005 || c == 0x3007 || (c >= 0x3021 && c <= 0x3029) || supplementary_han(c);
}

bool is_alphabetic(char32_t c) {
    if (is_han(c)) return true;
    return (type1_of(c) & C1_ALPHA) != 0;
}

bool is_numeric(char32_t c) { return (type1_of(c) & C1_DIGIT) != 0; }

bool is_alphanumeric(char32_t c) { return is_alphabetic(c) || is_numeric(c); }

}  // namespace veltrana::base::text
