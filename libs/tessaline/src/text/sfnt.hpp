#pragma once
// The table directory of one face of an OpenType file or collection, read
// from the bytes with every offset checked.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tessaline::text::detail {

inline std::uint16_t be16(std::span<const std::byte> b, std::size_t at) {
    return static_cast<std::uint16_t>((std::to_integer<unsigned>(b[at]) << 8) | std::to_integer<unsigned>(b[at + 1]));
}
inline std::uint32_t be32(std::span<const std::byte> b, std::size_t at) {
    return (static_cast<std::uint32_t>(be16(b, at)) << 16) | be16(b, at + 2);
}

// Where face `index`'s table directory starts, or none.
inline std::optional<std::size_t> directory_offset(std::span<const std::byte> font, std::uint32_t index) {
    if (font.size() < 4) return std::nullopt;
    bool collection = std::to_integer<char>(font[0]) == 't' && std::to_integer<char>(font[1]) == 't' &&
                      std::to_integer<char>(font[2]) == 'c' && std::to_integer<char>(font[3]) == 'f';
    if (!collection) return std::size_t{0};
    std::size_t entry = 12 + 4 * static_cast<std::size_t>(index);
    if (font.size() < entry + 4) return std::nullopt;
    return static_cast<std::size_t>(be32(font, entry));
}

// The bytes of table `tag` of face `index`, when the whole table lies
// inside the file.
inline std::optional<std::span<const std::byte>> find_table(std::span<const std::byte> font, std::uint32_t index,
                                                           std::string_view tag) {
    auto dir = directory_offset(font, index);
    if (!dir || tag.size() != 4 || font.size() < *dir + 12) return std::nullopt;
    std::size_t count = be16(font, *dir + 4);
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t rec = *dir + 12 + 16 * i;
        if (font.size() < rec + 16) return std::nullopt;
        std::uint64_t offset = be32(font, rec + 8), length = be32(font, rec + 12);
        if (offset + length > font.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < 4; ++k) same = same && std::to_integer<char>(font[rec + k]) == tag[k];
        if (same) return font.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    }
    return std::nullopt;
}

}  // namespace tessaline::text::detail
