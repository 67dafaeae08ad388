#include "veltrana-base/text/properties.hpp"

#include "veltrana-base/text/utf8.hpp"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

namespace veltrana::base::text {
namespace {

UChar32 icu(char32_t c) { return static_cast<UChar32>(c); }

bool ascii_letter(char32_t c) { return (c | 0x20) >= U'a' && (c | 0x20) <= U'z'; }
bool ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

}  // namespace

bool is_alphabetic(char32_t c) {
    if (c < 0x80) return ascii_letter(c);
    return is_scalar(c) && u_isUAlphabetic(icu(c));
}

bool is_numeric(char32_t c) {
    if (c < 0x80) return ascii_digit(c);
    if (!is_scalar(c)) return false;
    switch (u_charType(icu(c))) {
        case U_DECIMAL_DIGIT_NUMBER:
        case U_LETTER_NUMBER:
        case U_OTHER_NUMBER:
            return true;
        default:
            return false;
    }
}

bool is_alphanumeric(char32_t c) { return is_alphabetic(c) || is_numeric(c); }

bool is_han(char32_t c) {
    // Nothing below the CJK Radicals Supplement is Han.
    if (c < 0x2E80 || !is_scalar(c)) return false;
    UErrorCode status = U_ZERO_ERROR;
    UScriptCode script = uscript_getScript(icu(c), &status);
    return U_SUCCESS(status) && script == USCRIPT_HAN;
}

}  // namespace veltrana::base::text
