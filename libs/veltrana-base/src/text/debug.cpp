#include "veltrana-base/text/debug.hpp"

#include "text/shown_as_is.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <fmt/format.h>

namespace veltrana::base::text {
namespace {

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

}  // namespace

std::string debug_quote(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        Decoded d = decode_utf8(text, i);
        if (!d.valid) {
            // Byte by byte, so that the message shows exactly what the input holds.
            out += fmt::format("\\x{{{:02x}}}", static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        append_escaped(out, d.scalar, U'"');
        i += d.length;
    }
    out += '"';
    return out;
}

void append_controls_escaped(std::string& out, std::string_view text) {
    // The bytes that start what is escaped: C0 and DEL, and the lead bytes of
    // C1 (U+0080..U+009F) and of U+2028/U+2029. Everything else is copied in
    // runs, so the usual text costs one scan.
    auto suspect = [](unsigned char b) { return b < 0x20 || b == 0x7f || b == 0xc2 || b == 0xe2; };
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (!suspect(b)) {
            ++i;
            continue;
        }
        char32_t c = b;
        std::size_t length = 1;
        if (b >= 0x80) {
            Decoded d = decode_utf8(text, i);
            const bool escaped =
                d.valid && ((d.scalar >= 0x80 && d.scalar <= 0x9f) || d.scalar == 0x2028 || d.scalar == 0x2029);
            if (!escaped) {
                i += d.valid ? d.length : 1;
                continue;
            }
            c = d.scalar;
            length = d.length;
        }
        out.append(text.substr(run, i - run));
        append_escaped(out, c, U'\0');
        i += length;
        run = i;
    }
    out.append(text.substr(run));
}

std::string debug_quote(char32_t c) {
    std::string out = "'";
    append_escaped(out, c, U'\'');
    out += '\'';
    return out;
}

}  // namespace veltrana::base::text
