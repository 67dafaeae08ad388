#include "veltrana-base/text/utf16.hpp"

#include <fmt/format.h>

namespace veltrana::base::text {
namespace {

void append_utf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

bool is_high_surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Converts up to the first lone surrogate, which is replaced when `lossy` and
// otherwise stops the conversion; returns its index or npos.
std::size_t convert_utf16(std::string& out, std::u16string_view text, bool lossy) {
    out.reserve(out.size() + text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t u = text[i];
        if (u < 0x80) {
            out += static_cast<char>(u);
            continue;
        }
        char32_t c = u;
        if (is_high_surrogate(u) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
            c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (is_high_surrogate(u) || is_low_surrogate(u)) {
            if (!lossy) return i;
            c = replacement_character;
        }
        append_utf8(out, c);
    }
    return std::u16string_view::npos;
}

}  // namespace

std::string Utf16Error::describe() const { return fmt::format("unpaired surrogate found at index {}", position); }

std::u16string utf8_to_utf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (auto it = scalars(text).begin(); it.offset() < text.size(); ++it) append_utf16(out, *it);
    return out;
}

Result<std::u16string, Utf8Error> utf8_to_utf16_strict(std::string_view text) {
    if (auto v = validate_utf8(text); !v) return err(v.error());
    return utf8_to_utf16(text);
}

void append_utf16_as_utf8(std::string& out, std::u16string_view text) { convert_utf16(out, text, true); }

std::string utf16_to_utf8(std::u16string_view text) {
    std::string out;
    append_utf16_as_utf8(out, text);
    return out;
}

Result<std::string, Utf16Error> utf16_to_utf8_strict(std::u16string_view text) {
    std::string out;
    std::size_t bad = convert_utf16(out, text, false);
    if (bad != std::u16string_view::npos) return err(Utf16Error{bad});
    return out;
}

}  // namespace veltrana::base::text
