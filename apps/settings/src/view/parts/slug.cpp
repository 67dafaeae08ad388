/*
 * Makes the anchor in two passes: the first works on whole characters and folds each run of
 * separators into one hyphen, the second works on bytes and percent-encodes what a URL can't carry
 * plainly.
 */
#include "view/parts/slug.hpp"

#include "veltrana-base/text/properties.hpp"
#include "veltrana-base/text/utf8.hpp"

namespace veltrana::settings::docs {

namespace {

bool becomes_hyphen(char32_t c) {
    return base::text::is_white_space(c) || std::u32string_view(U"/?#%&+;,:@=$").find(c) != std::u32string_view::npos;
}

bool unreserved(unsigned char b) {
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
           b == '_' || b == '~';
}

}  // namespace

// "C++ & Rust" gives "C-Rust". Hyphens already in the heading are ordinary characters and end a
// run, so "a - b" gives "a---b".
std::string slug(std::string_view heading) {
    std::string hyphenated;
    hyphenated.reserve(heading.size());
    bool in_run = false;
    for (std::size_t pos = 0; pos < heading.size();) {
        const base::text::Decoded d = base::text::decode_utf8(heading, pos);
        if (becomes_hyphen(d.scalar)) {
            if (!in_run) hyphenated.push_back('-');
            in_run = true;
        } else {
            hyphenated.append(heading.substr(pos, d.length));
            in_run = false;
        }
        pos += d.length;
    }
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(hyphenated.size() * 3);
    for (char ch : hyphenated) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could give a negative
        // index into `hex`. The bytes C3 A9 become "%C3%A9".
        const auto b = static_cast<unsigned char>(ch);
        if (unreserved(b)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(hex[b >> 4]);
            out.push_back(hex[b & 0xF]);
        }
    }
    return out;
}

}  // namespace veltrana::settings::docs
