#pragma once
// Small images built in the tests: PNG files patched by hand and data: URLs.

#include <cstdint>
#include <string>
#include <string_view>

#include "tessaline/image/png.hpp"
#include "tessaline/pixmap.hpp"

namespace tessaline::testing {

inline std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

inline void put_be32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + std::size_t(i)] = static_cast<char>(v >> (24 - 8 * i));
}

// A real PNG of a w x h pixmap of one colour.
inline std::string png_of(std::uint32_t w, std::uint32_t h, std::uint32_t premultiplied) {
    auto p = Pixmap::create(w, h);
    p->fill(premultiplied);
    return image::encode_png(*p);
}

// The PNG with its header claiming another size (and a valid checksum), as
// a decompression bomb would: its data stays tiny.
inline std::string with_claimed_size(std::string png, std::uint32_t w, std::uint32_t h) {
    // Signature (8), IHDR length (4), "IHDR" (4), then width and height.
    put_be32(png, 16, w);
    put_be32(png, 20, h);
    put_be32(png, 29, crc32(std::string_view(png).substr(12, 17)));
    return png;
}

inline std::string base64(std::string_view in) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        std::uint32_t v = std::uint32_t(std::uint8_t(in[i])) << 16 | std::uint32_t(std::uint8_t(in[i + 1])) << 8 |
                          std::uint8_t(in[i + 2]);
        for (int k = 3; k >= 0; --k) out += alphabet[v >> (6 * k) & 63];
    }
    if (i + 1 == in.size()) {
        std::uint32_t v = std::uint32_t(std::uint8_t(in[i])) << 16;
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += "==";
    } else if (i + 2 == in.size()) {
        std::uint32_t v = std::uint32_t(std::uint8_t(in[i])) << 16 | std::uint32_t(std::uint8_t(in[i + 1])) << 8;
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += alphabet[v >> 6 & 63];
        out += '=';
    }
    return out;
}

}  // namespace tessaline::testing
