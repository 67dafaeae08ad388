#include "veltrana-base/text/utf8.hpp"

#include <cstring>

#include <fmt/format.h>

namespace veltrana::base::text {
namespace {

// Skips a run of ASCII eight bytes at a time; most texts are mostly ASCII
// (codes, keys, file syntax), so this carries the bulk of validation.
std::size_t skip_ascii(std::string_view s, std::size_t i) {
    constexpr std::uint64_t high_bits = 0x8080808080808080ull;
    while (i + 8 <= s.size()) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        if (word & high_bits) break;
        i += 8;
    }
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    return i;
}

bool is_lead_byte(unsigned char b) { return b >= 0xC2 && b <= 0xF4; }

// Whether a whole three-byte sequence starts at `i` whose lead byte puts no
// limit on the second byte beyond 80 to BF: most Chinese text, which
// decode_multibyte would take whole too, checked without decoding it.
bool plain_three_bytes(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    return ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) && s.size() - i >= 3 &&
           (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80 && (static_cast<unsigned char>(s[i + 2]) & 0xC0) == 0x80;
}

// The first invalid sequence at or after `i`, or none.
std::optional<Utf8Error> first_error(std::string_view s, std::size_t i) {
    while (true) {
        i = skip_ascii(s, i);
        while (i < s.size() && plain_three_bytes(s, i)) i += 3;
        if (i == s.size()) return std::nullopt;
        if (static_cast<unsigned char>(s[i]) < 0x80) continue;
        Decoded d = detail::decode_multibyte(s, i);
        if (!d.valid) {
            // A valid start whose subpart runs into the end could still have
            // been completed by more bytes: that is "incomplete", not "invalid".
            bool incomplete = is_lead_byte(static_cast<unsigned char>(s[i])) && i + d.length == s.size();
            Utf8Error e{i, std::nullopt};
            if (!incomplete) e.error_len = d.length;
            return e;
        }
        i += d.length;
    }
}

}  // namespace

namespace detail {

Decoded decode_multibyte(std::string_view s, std::size_t pos) {
    auto b = static_cast<unsigned char>(s[pos]);
    if (!is_lead_byte(b)) return {replacement_character, 1, false};
    std::size_t len = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // The second byte's range rules out overlong forms (E0, F0), surrogates
    // (ED) and values past U+10FFFF (F4) before any value is computed, which
    // is what makes the invalid subparts maximal.
    unsigned char lo = 0x80, hi = 0xBF;
    switch (b) {
        case 0xE0: lo = 0xA0; break;
        case 0xED: hi = 0x9F; break;
        case 0xF0: lo = 0x90; break;
        case 0xF4: hi = 0x8F; break;
        default: break;
    }
    char32_t c = b & (0x7Fu >> len);
    for (std::size_t k = 1; k < len; ++k) {
        if (pos + k >= s.size()) return {replacement_character, k, false};
        auto cb = static_cast<unsigned char>(s[pos + k]);
        if (cb < lo || cb > hi) return {replacement_character, k, false};
        lo = 0x80;
        hi = 0xBF;
        c = (c << 6) | (cb & 0x3Fu);
    }
    return {c, len, true};
}

}  // namespace detail

std::string Utf8Error::describe() const {
    if (error_len) return fmt::format("invalid utf-8 sequence of {} bytes from index {}", *error_len, valid_up_to);
    return fmt::format("incomplete utf-8 byte sequence from index {}", valid_up_to);
}

Result<void, Utf8Error> validate_utf8(std::string_view bytes) {
    if (auto e = first_error(bytes, 0)) return err(*e);
    return {};
}

bool is_valid_utf8(std::string_view bytes) { return !first_error(bytes, 0); }

std::size_t valid_utf8_prefix(std::string_view bytes) {
    auto e = first_error(bytes, 0);
    return e ? e->valid_up_to : bytes.size();
}

void append_utf8_lossy(std::string& out, std::string_view bytes) {
    std::size_t i = 0;
    while (auto e = first_error(bytes, i)) {
        out.append(bytes.substr(i, e->valid_up_to - i));
        append_utf8(out, replacement_character);
        i = e->valid_up_to + detail::decode_multibyte(bytes, e->valid_up_to).length;
    }
    out.append(bytes.substr(i));
}

std::string from_utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    append_utf8_lossy(out, bytes);
    return out;
}

void append_utf8(std::string& out, char32_t c) {
    if (!is_scalar(c)) c = replacement_character;
    char buf[4];
    std::size_t n = 0;
    if (c < 0x80) {
        buf[n++] = static_cast<char>(c);
    } else if (c < 0x800) {
        buf[n++] = static_cast<char>(0xC0 | (c >> 6));
        buf[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        buf[n++] = static_cast<char>(0xE0 | (c >> 12));
        buf[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        buf[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        buf[n++] = static_cast<char>(0xF0 | (c >> 18));
        buf[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        buf[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        buf[n++] = static_cast<char>(0x80 | (c & 0x3F));
    }
    out.append(buf, n);
}

std::string encode_utf8(char32_t c) {
    std::string out;
    append_utf8(out, c);
    return out;
}

std::u32string decode_utf32(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const Decoded d = decode_utf8(text, pos);
        out.push_back(d.scalar);
        pos += d.length;
    }
    return out;
}

std::string encode_utf32(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : text) append_utf8(out, c);
    return out;
}

std::size_t count_scalars(std::string_view text) {
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto first = static_cast<unsigned char>(text[i]);
        if (first < 0x80) {
            const std::size_t ascii_end = skip_ascii(text, i);
            count += ascii_end - i;
            i = ascii_end;
            continue;
        }
        // Most of what is counted is Chinese.
        if (plain_three_bytes(text, i)) {
            i += 3;
        } else {
            i += detail::decode_multibyte(text, i).length;
        }
        ++count;
    }
    return count;
}

std::optional<char32_t> single_scalar(std::string_view text) {
    Decoded d = decode_utf8(text, 0);
    if (!d.valid || d.length != text.size()) return std::nullopt;
    return d.scalar;
}

}  // namespace veltrana::base::text
