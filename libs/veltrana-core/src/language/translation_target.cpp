/*
 * Picks the language to translate a text into by weighing its ideographs against its Latin
 * letters; a single kana settles on Chinese at once.
 */
#include "veltrana-core/language/translation_target.hpp"

#include "veltrana-core/text/script.hpp"

#include "veltrana-base/text/utf8.hpp"

#include <cstddef>

namespace veltrana::core::language {

Language translation_target(std::string_view text, Language learning) {
    std::size_t ideographs = 0;
    std::size_t latin = 0;
    for (char32_t c : base::text::scalars(text)) {
        if (text::is_kana(c)) return Language::Chinese;
        if (text::is_cjk_ideograph(c) || c == U'\u3005' || c == U'\u3007') {
            ++ideographs;
        } else if (text::is_latin_letter(c)) {
            ++latin;
        }
    }
    // A tie goes to Chinese, and so does text with neither, such as digits (0 against 0).
    if (latin >= ideographs) return Language::Chinese;
    return learning == Language::Chinese ? Language::English : learning;
}

}  // namespace veltrana::core::language
