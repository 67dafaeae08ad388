/*
 * Derives the id by which equal content is matched: SHA-256 over a kind prefix and the bytes, cut
 * to its first 16 bytes and written as 32 hex digits.
 */
#include "veltrana-clipboard/digest.hpp"

#include <sodium.h>

namespace veltrana::clipboard::store {

std::string content_digest(DigestKind kind, std::string_view bytes) {
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    static constexpr unsigned char text_prefix[5] = {'t', 'e', 'x', 't', 0};
    static constexpr unsigned char image_prefix[5] = {'i', 'm', 'a', 'g', 0};
    // The prefix keeps a text and an image with identical bytes from sharing a digest.
    crypto_hash_sha256_update(&state, kind == DigestKind::Text ? text_prefix : image_prefix, 5);
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out(32, '0');
    for (std::size_t i = 0; i < 16; ++i) {
        // High nibble first: 0x3f gives "3f".
        out[2 * i] = hex[digest[i] >> 4];
        out[2 * i + 1] = hex[digest[i] & 0xf];
    }
    return out;
}

std::optional<std::string> sync_id_of(const ClipContent& content) {
    switch (content.kind) {
        case ClipKind::Files:
            return std::nullopt;
        case ClipKind::Image:
            for (const ClipFormat& f : content.formats) {
                if (f.name == format_name::png) return content_digest(DigestKind::Image, f.data);
            }
            return std::nullopt;
        // Formats are left out here, so a rich and a plain copy of one text get the same id.
        default:
            return content_digest(DigestKind::Text, content.text);
    }
}

}  // namespace veltrana::clipboard::store
