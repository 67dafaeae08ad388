#include "veltrana-base/text/case.hpp"

#include "veltrana-base/text/utf16.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <algorithm>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace veltrana::base::text {
namespace {

bool all_ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

using IcuCaseMapping = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

// ICU counts in int32_t; a longer text is mapped in pieces, which loses only
// the final-sigma context across a piece boundary.
constexpr std::size_t icu_piece = std::size_t{1} << 28;

void map_piece(std::string& out, std::u16string_view src, IcuCaseMapping mapping) {
    // Full mappings grow a text at most threefold ("ΐ" → three characters).
    std::u16string dest(src.size() * 3 + 1, u'\0');
    auto src_len = static_cast<int32_t>(src.size());
    UErrorCode status = U_ZERO_ERROR;
    // The locale is "" (the root locale), not nullptr, which would mean the
    // process's default locale.
    int32_t n = mapping(dest.data(), static_cast<int32_t>(dest.size()), src.data(), src_len, "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        dest.assign(static_cast<std::size_t>(n) + 1, u'\0');
        status = U_ZERO_ERROR;
        n = mapping(dest.data(), static_cast<int32_t>(dest.size()), src.data(), src_len, "", &status);
    }
    // ICU fails only on memory or on bad arguments; keep the text then.
    if (U_FAILURE(status)) {
        append_utf16_as_utf8(out, src);
        return;
    }
    append_utf16_as_utf8(out, std::u16string_view(dest.data(), static_cast<std::size_t>(n)));
}

std::string map_with_icu(std::u16string_view src, IcuCaseMapping mapping) {
    std::string out;
    out.reserve(src.size());
    while (src.size() > icu_piece) {
        std::size_t cut = icu_piece;
        if (src[cut - 1] >= 0xD800 && src[cut - 1] <= 0xDBFF) --cut;  // keep a surrogate pair whole
        map_piece(out, src.substr(0, cut), mapping);
        src.remove_prefix(cut);
    }
    map_piece(out, src, mapping);
    return out;
}

std::u16string one_char_utf16(char32_t c) { return utf8_to_utf16(encode_utf8(c)); }

}  // namespace



char32_t simple_lower(char32_t c) {
    if (c < 0x80) return static_cast<char32_t>(ascii_lower(static_cast<char>(c)));
    if (!is_scalar(c)) return c;
    return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
}

char32_t simple_upper(char32_t c) {
    if (c < 0x80) return static_cast<char32_t>(ascii_upper(static_cast<char>(c)));
    if (!is_scalar(c)) return c;
    return static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
}

std::string full_lower(char32_t c) {
    if (c < 0x80) return std::string(1, ascii_lower(static_cast<char>(c)));
    return map_with_icu(one_char_utf16(c), u_strToLower);
}

std::string full_upper(char32_t c) {
    if (c < 0x80) return std::string(1, ascii_upper(static_cast<char>(c)));
    return map_with_icu(one_char_utf16(c), u_strToUpper);
}

std::string to_lower(std::string_view text) {
    if (all_ascii(text)) return to_ascii_lower(text);
    return map_with_icu(utf8_to_utf16(text), u_strToLower);
}

std::string to_upper(std::string_view text) {
    if (all_ascii(text)) return to_ascii_upper(text);
    return map_with_icu(utf8_to_utf16(text), u_strToUpper);
}

}  // namespace veltrana::base::text
