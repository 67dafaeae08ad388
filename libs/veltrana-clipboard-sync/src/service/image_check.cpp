#include "image_check.hpp"

namespace veltrana::clipboard_sync::image_check {

namespace {

std::uint32_t be16(std::string_view b, std::size_t at) {
    return (std::uint32_t{static_cast<unsigned char>(b[at])} << 8) | static_cast<unsigned char>(b[at + 1]);
}
std::uint32_t be32(std::string_view b, std::size_t at) { return (be16(b, at) << 16) | be16(b, at + 2); }
std::uint32_t le16(std::string_view b, std::size_t at) {
    return (std::uint32_t{static_cast<unsigned char>(b[at + 1])} << 8) | static_cast<unsigned char>(b[at]);
}
std::uint32_t le24(std::string_view b, std::size_t at) {
    return le16(b, at) | (std::uint32_t{static_cast<unsigned char>(b[at + 2])} << 16);
}
std::uint32_t le32(std::string_view b, std::size_t at) { return le16(b, at) | (le16(b, at + 2) << 16); }

std::optional<Size> jpeg(std::string_view b) {
    std::size_t at = 2;
    // Segments until a start-of-frame marker; each step moves forward.
    for (int guard = 0; guard < 4096 && at + 4 <= b.size(); ++guard) {
        if (static_cast<unsigned char>(b[at]) != 0xff) return std::nullopt;
        const unsigned char marker = static_cast<unsigned char>(b[at + 1]);
        if (marker == 0xff) {
            ++at;
            continue;
        }
        const std::uint32_t len = be16(b, at + 2);
        const bool sof = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (sof) {
            if (at + 9 > b.size()) return std::nullopt;
            return Size{be16(b, at + 7), be16(b, at + 5)};
        }
        if (len < 2) return std::nullopt;
        at += 2 + len;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Size> dimensions(std::string_view b) {
    if (b.size() >= 24 && b.substr(0, 8) == "\x89PNG\r\n\x1a\n" && b.substr(12, 4) == "IHDR") {
        return Size{be32(b, 16), be32(b, 20)};
    }
    if (b.size() >= 4 && static_cast<unsigned char>(b[0]) == 0xff && static_cast<unsigned char>(b[1]) == 0xd8) {
        return jpeg(b);
    }
    if (b.size() >= 10 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a")) {
        return Size{le16(b, 6), le16(b, 8)};
    }
    if (b.size() >= 26 && b.substr(0, 2) == "BM") {
        const auto h = static_cast<std::int32_t>(le32(b, 22));
        return Size{le32(b, 18), static_cast<std::uint32_t>(h < 0 ? -static_cast<std::int64_t>(h) : h)};
    }
    if (b.size() >= 30 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP") {
        const std::string_view chunk = b.substr(12, 4);
        if (chunk == "VP8X") return Size{le24(b, 24) + 1, le24(b, 27) + 1};
        if (chunk == "VP8 ") return Size{le16(b, 26) & 0x3fff, le16(b, 28) & 0x3fff};
        if (chunk == "VP8L" && b.size() >= 25) {
            const std::uint32_t bits = le32(b, 21);
            return Size{(bits & 0x3fff) + 1, ((bits >> 14) & 0x3fff) + 1};
        }
    }
    return std::nullopt;
}

bool acceptable(std::string_view bytes) {
    auto size = dimensions(bytes);
    if (!size || size->width == 0 || size->height == 0) return false;
    return std::uint64_t{size->width} * size->height <= max_pixels;
}

}  // namespace veltrana::clipboard_sync::image_check
