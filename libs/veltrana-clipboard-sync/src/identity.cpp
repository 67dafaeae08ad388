/*
 * Makes, stores and reloads the key pair that identifies this device. The file holds 64 bytes, the
 * private key followed by the public key. On loading, the private half decides: the public key is
 * derived from it again, and the stored copy serves only as a check.
 */
#include "veltrana-clipboard-sync/identity.hpp"

#include <sodium.h>

#include <cstring>

#include "veltrana-base/file/read.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-platform/fs_util.hpp"

namespace veltrana::clipboard_sync {

namespace {

constexpr std::size_t file_size = 64;
// Enough to tell a 64-byte file from a longer one without reading a big one.
constexpr std::size_t read_cap = 4096;

}  // namespace

// Each byte gives two lowercase digits, high half first, so 0xa7 becomes "a7" and a key becomes 64
// characters.
std::string hex_id(std::span<const std::uint8_t, 32> key) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(64);
    for (std::uint8_t b : key) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

Key public_key_of(const Key& private_key) {
    Key pub{};
    // Fails only for a private key that gives the all-zero point, which a
    // clamped scalar never does.
    if (crypto_scalarmult_base(pub.data(), private_key.data()) != 0) pub.fill(0);
    return pub;
}

std::string Identity::to_bytes() const {
    std::string out(file_size, '\0');
    std::memcpy(out.data(), private_key.data(), 32);
    std::memcpy(out.data() + 32, public_key.data(), 32);
    return out;
}

Status write_atomic(const std::filesystem::path& path, std::string_view bytes) {
    auto written = platform::fs_util::write_atomically(path, bytes);
    if (!written) return base::err(Error::io(std::move(written).error()));
    return {};
}

namespace identity {

Result<Identity> generate() {
    if (sodium_init() < 0) return base::err(Error::handshake());
    Identity id;
    randombytes_buf(id.private_key.data(), id.private_key.size());
    if (crypto_scalarmult_base(id.public_key.data(), id.private_key.data()) != 0) {
        return base::err(Error::handshake());
    }
    return id;
}

// Only a file that is not found leads to a new identity. Other read errors and wrong sizes are
// returned, so an existing file is not replaced by a new key pair.
Result<Identity> load(const std::filesystem::path& path) {
    auto read = base::file::read_regular(path, read_cap);
    if (!read) {
        const auto& e = read.error();
        if (e.kind == base::file::ReadError::Kind::TooLarge) {
            return base::err(Error::storage("identity file is corrupt"));
        }
        if (!e.is_not_found()) return base::err(Error::storage(platform::IoError::from_read_error(e).to_string()));
        auto made = generate();
        if (!made) return made;
        // The pair is saved before it is returned; if saving fails the caller gets no identity,
        // rather than one the next start would not find.
        auto written = platform::fs_util::write_atomically(path, made->to_bytes());
        if (!written) return base::err(Error::storage(written.error().to_string()));
        return made;
    }
    if (read->size() != file_size) return base::err(Error::storage("identity file is corrupt"));
    if (sodium_init() < 0) return base::err(Error::handshake());
    Identity id;
    std::memcpy(id.private_key.data(), read->data(), 32);
    Key stored{};
    std::memcpy(stored.data(), read->data() + 32, 32);
    id.public_key = public_key_of(id.private_key);
    // A mismatch is not an error, and the file is left as it is, so the warning returns on each
    // load.
    if (stored != id.public_key) {
        VLOG_WARN("veltrana_clipboard_sync::identity", "identity public key does not match its private key, derived it",
                  base::log::field("path", path.string()));
    }
    // The buffer still holds the private key read from the file, so it is wiped before its memory
    // is released.
    sodium_memzero(read->data(), read->size());
    return id;
}

}  // namespace identity

}  // namespace veltrana::clipboard_sync
