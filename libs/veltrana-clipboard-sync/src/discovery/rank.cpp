/*
 * Gives socket addresses a sort key, where a lower rank is preferred, and shortens text to a byte
 * limit without splitting a UTF-8 character.
 */
#include "veltrana-clipboard-sync/discovery.hpp"

namespace veltrana::clipboard_sync::discovery {

int address_rank(const SocketAddress& a) {
    if (a.v6) {
        static constexpr std::array<std::uint8_t, 16> loopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        return a.ip == loopback ? 3 : 1;
    }
    const std::uint8_t b0 = a.ip[0];
    const std::uint8_t b1 = a.ip[1];
    if (b0 == 10 || (b0 == 172 && b1 >= 16 && b1 <= 31) || (b0 == 192 && b1 == 168)) return 0;
    if ((b0 == 169 && b1 == 254) || (b0 == 198 && (b1 == 18 || b1 == 19))) return 2;
    if (b0 == 127) return 3;
    return 1;
}

std::string_view cut_utf8(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return text;
    // The text is longer than the limit, so text[end] exists. Bytes 61 c3 a9 with limit 2 start at
    // a9, step back to c3 and leave 61.
    std::size_t end = max_bytes;
    // Step back over continuation bytes to the start of the cut character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace veltrana::clipboard_sync::discovery
