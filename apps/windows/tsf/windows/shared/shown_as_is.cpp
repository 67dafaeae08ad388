// Which characters a quoted debug text shows as themselves, from the
// system's character types: the DLL carries no ICU.

#include <windows.h>

#include "text/shown_as_is.hpp"

namespace veltrana::base::text {

bool shown_as_is(char32_t c) {
    if (c == U' ') return true;
    if (c >= 0xD800 && c <= 0xDFFF) return false;                     // surrogates
    if ((c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000) return false;  // private use
    // Format characters the character types do not mark.
    if (c == 0x00AD || c == 0x061C || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
        (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB)) {
        return false;
    }
    if (c > 0xFFFF) return c <= 0x10FFFF;
    const wchar_t unit = static_cast<wchar_t>(c);
    WORD type1 = 0;
    WORD type3 = 0;
    if (!GetStringTypeW(CT_CTYPE1, &unit, 1, &type1) || !GetStringTypeW(CT_CTYPE3, &unit, 1, &type3)) return false;
    if ((type1 & C1_DEFINED) == 0 || (type1 & (C1_CNTRL | C1_SPACE)) != 0) return false;
    return (type3 & C3_NONSPACING) == 0;
}

}  // namespace veltrana::base::text
