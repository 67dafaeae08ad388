#include "veltrana-base/text/debug.hpp"

#include <unicode/uchar.h>

#include <fmt/format.h>

namespace veltrana::base::text {
namespace {

// Whether a character is shown as itself. Controls, format characters,
// separators other than the plain space, unassigned and private-use code
// points, and marks that would fuse with the quote are escaped.
bool shown_as_is(char32_t c) {
    if (c == U' ') return true;
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
        case U_SPACE_SEPARATOR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
            return false;
        default:
            break;
    }
    return !u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND);
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void append_escaped(std::string& out, char32_t c, char32_t quote) {
    switch (c) {
        case U'\t': out += "\\t"; return;
        case U'\r': out += "\\r"; return;
        case U'\n': out += "\\n"; return;
        case U'\0': out += "\\0"; return;
        case U'\\': out += "\\\\"; return;
        default: break;
    }
    if (c == quote) {
        out += '\\';
        out += static_cast<char>(c);
    } else if (shown_as_is(c)) {
        append_utf8(out, c);
    } else {
        out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
    }
}

// Decodes one scalar value at `i`; returns 0 length for an invalid sequence.
std::size_t decode(std::string_view s, std::size_t i, char32_t& c) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return 0;
    if (len == 1) {
        c = b;
        return 1;
    }
    char32_t v = b & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        auto cb = static_cast<unsigned char>(s[i + k]);
        if ((cb & 0xC0) != 0x80) return 0;
        v = (v << 6) | (cb & 0x3F);
    }
    static constexpr char32_t min_for_len[] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < min_for_len[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    c = v;
    return len;
}

}  // namespace

std::string debug_quote(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        std::size_t n = decode(text, i, c);
        if (n == 0) {
            out += fmt::format("\\x{{{:02x}}}", static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        append_escaped(out, c, U'"');
        i += n;
    }
    out += '"';
    return out;
}

std::string debug_quote(char32_t c) {
    std::string out = "'";
    append_escaped(out, c, U'\'');
    out += '\'';
    return out;
}

}  // namespace veltrana::base::text
