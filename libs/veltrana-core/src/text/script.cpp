/*
 * Classifies characters by script, for a single character or over a UTF-8 text, where the scan
 * stops once the answer is known.
 */
#include "veltrana-core/text/script.hpp"

#include "veltrana-base/text/properties.hpp"
#include "veltrana-base/text/utf8.hpp"

namespace veltrana::core::text {

bool is_latin_letter(char32_t c) {
    if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z')) return true;
    // This range also holds signs such as × and ÷, which the alphabetic test leaves out.
    return c >= 0xC0 && c <= 0x24F && base::text::is_alphabetic(c);
}

bool has_two_ideographs(std::string_view text) {
    int found = 0;
    for (char32_t c : base::text::scalars(text)) {
        if (is_cjk_ideograph(c) && ++found == 2) return true;
    }
    return false;
}

bool has_cjk_ideograph(std::string_view text) {
    for (char32_t c : base::text::scalars(text)) {
        if (is_cjk_ideograph(c)) return true;
    }
    return false;
}

}  // namespace veltrana::core::text
