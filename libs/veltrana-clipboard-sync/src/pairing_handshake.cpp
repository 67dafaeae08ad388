/*
 * Turns a six-digit code known to two devices into a secure channel. Both sides run the same
 * symmetric password-based exchange over the stream, and the key it yields is passed to
 * channel::open together with the device's static key. The responder then sends a confirmation
 * that the initiator must read back. Different codes give different keys without any error from
 * the exchange itself, so a wrong code shows only in the later channel steps.
 */
#include <sodium.h>

#include <algorithm>
#include <cstring>

#include "veltrana-clipboard-sync/pairing.hpp"

namespace veltrana::clipboard_sync::pairing {

namespace {

using Point = std::array<std::uint8_t, 32>;
constexpr std::uint8_t side_symmetric = 0x53;

// The blinding element of the symmetric mode: a point with no known
// logarithm, from hashing a fixed text onto the curve.
const Point& blinding_element() {
    // Computed once and then shared. Both devices must derive the same point, so changing the seed
    // text breaks pairing with devices that use the old one.
    static const Point s = [] {
        Point out{};
        std::uint8_t h[crypto_hash_sha256_BYTES];
        constexpr std::string_view seed = "veltrana-clipboard-pair-v1 symmetric blinding element";
        crypto_hash_sha256(h, reinterpret_cast<const unsigned char*>(seed.data()), seed.size());
        crypto_core_ed25519_from_uniform(out.data(), h);
        return out;
    }();
    return s;
}

void sha256(std::string_view in, std::uint8_t out[32]) {
    crypto_hash_sha256(out, reinterpret_cast<const unsigned char*>(in.data()), in.size());
}

}  // namespace

// The remainder has at most six digits, so the padding length cannot go below zero: 42 gives
// "000042" and 1234567 gives "234567".
std::string format_code(std::uint64_t value) {
    std::string digits = std::to_string(value % 1'000'000);
    return std::string(6 - digits.size(), '0') + digits;
}

Result<std::string> new_code() {
    if (sodium_init() < 0) return base::err(Error::handshake());
    return format_code(randombytes_uniform(1'000'000));
}

// Reduces the SHA-512 of the password to a scalar w, picks a random x and forms x*B + w*S, with B
// the base point and S the blinding element. The message is the side byte and that point, 33
// bytes. It stays empty when a step fails, and finish() checks its size.
Spake2::Spake2(std::string_view password) {
    if (sodium_init() < 0) return;  // message() stays empty; the peer refuses it
    std::uint8_t wide[crypto_hash_sha512_BYTES];
    crypto_hash_sha512(wide, reinterpret_cast<const unsigned char*>(password.data()), password.size());
    crypto_core_ed25519_scalar_reduce(w_.data(), wide);
    sodium_memzero(wide, sizeof wide);
    sha256(password, pw_hash_.data());
    crypto_core_ed25519_scalar_random(x_.data());
    Point gx{};
    Point ws{};
    Point x_star{};
    if (crypto_scalarmult_ed25519_base_noclamp(gx.data(), x_.data()) != 0 ||
        crypto_scalarmult_ed25519_noclamp(ws.data(), w_.data(), blinding_element().data()) != 0 ||
        crypto_core_ed25519_add(x_star.data(), gx.data(), ws.data()) != 0) {
        return;
    }
    message_.push_back(static_cast<char>(side_symmetric));
    message_.append(reinterpret_cast<const char*>(x_star.data()), x_star.size());
}

Spake2::~Spake2() {
    sodium_memzero(x_.data(), x_.size());
    sodium_memzero(w_.data(), w_.size());
}

// Subtracting w*S from the peer's point leaves y*B if the peer used the same password. Multiplying
// by x then gives x*y*B, the same point the peer reaches from its side.
Result<Key> Spake2::finish(std::string_view inbound) const {
    if (message_.size() != exchange_message_size || inbound.size() != exchange_message_size ||
        static_cast<std::uint8_t>(inbound[0]) != side_symmetric) {
        return base::err(Error::handshake());
    }
    Point y{};
    std::memcpy(y.data(), inbound.data() + 1, 32);
    // Refuses encodings that are not canonical, points off the curve and points of small order
    // before secret scalars are applied to them.
    if (!crypto_core_ed25519_is_valid_point(y.data())) return base::err(Error::handshake());
    Point ws{};
    Point unblinded{};
    Point shared{};
    if (crypto_scalarmult_ed25519_noclamp(ws.data(), w_.data(), blinding_element().data()) != 0 ||
        crypto_core_ed25519_sub(unblinded.data(), y.data(), ws.data()) != 0 ||
        crypto_scalarmult_ed25519_noclamp(shared.data(), x_.data(), unblinded.data()) != 0) {
        return base::err(Error::handshake());
    }
    // Five blocks of 32 bytes: password hash, identity hash, the smaller point, the larger point
    // and the shared point.
    std::uint8_t transcript[160];
    std::memcpy(transcript, pw_hash_.data(), 32);
    sha256(exchange_identity, transcript + 32);
    std::string_view ours = std::string_view(message_).substr(1);
    std::string_view theirs = inbound.substr(1);
    // "Ours" and "theirs" are swapped on the other device. Sorting gives both the same transcript:
    // if the points begin with 0x90 and 0x12, both sides hash the 0x12 one first.
    if (theirs < ours) std::swap(ours, theirs);
    std::memcpy(transcript + 64, ours.data(), 32);
    std::memcpy(transcript + 96, theirs.data(), 32);
    std::memcpy(transcript + 128, shared.data(), 32);
    Key key{};
    crypto_hash_sha256(key.data(), transcript, sizeof transcript);
    sodium_memzero(transcript, sizeof transcript);
    sodium_memzero(shared.data(), shared.size());
    return key;
}

Result<Key> exchange_key(Stream& stream, std::string_view code) {
    Spake2 side(code);
    if (side.message().size() != exchange_message_size) return base::err(Error::handshake());
    // Both sides send before they read, so neither waits for the other to begin.
    if (auto st = channel::secure::write_frame(stream, side.message()); !st) return base::err(std::move(st).error());
    unsigned char len[2];
    if (auto st = stream.read_exact(reinterpret_cast<char*>(len), 2); !st) return base::err(std::move(st).error());
    // The length is big-endian, so 00 21 means 33. It is checked against the limit before a buffer
    // of that size is allocated.
    const std::size_t size = static_cast<std::size_t>(len[0]) << 8 | len[1];
    if (size > max_exchange_frame) return base::err(Error::handshake());
    std::string inbound(size, '\0');
    if (auto st = stream.read_exact(inbound.data(), size); !st) return base::err(std::move(st).error());
    return side.finish(inbound);
}

Result<SecureChannel> respond_handshake(Stream stream, const Key& static_private, std::string_view code) {
    auto key = exchange_key(stream, code);
    if (!key) return base::err(std::move(key).error());
    auto ch = channel::open(std::move(stream), static_private, *key, channel::Role::Responder);
    sodium_memzero(key->data(), key->size());
    if (!ch) return ch;
    if (auto st = channel::secure::write_message(*ch, confirmation); !st) return base::err(std::move(st).error());
    return ch;
}

Result<SecureChannel> initiate_handshake(Stream stream, const Key& static_private, std::string_view code) {
    // respond_handshake does not read this byte, so it must be taken off the stream before that
    // call; otherwise it would be read as part of the frame length.
    if (auto st = stream.write_all(std::string_view("\x02", 1)); !st) return base::err(std::move(st).error());
    auto key = exchange_key(stream, code);
    if (!key) return base::err(std::move(key).error());
    auto ch = channel::open(std::move(stream), static_private, *key, channel::Role::Initiator);
    sodium_memzero(key->data(), key->size());
    if (!ch) return ch;
    auto confirmed = channel::secure::read_message(*ch);
    // A failed read and an unexpected text give the same handshake error, so the caller cannot
    // tell them apart.
    if (!confirmed || *confirmed != confirmation) return base::err(Error::handshake());
    return ch;
}

std::string peer_address(const wire::PairHello& hello, const SocketAddress& address) {
    SocketAddress out = address;
    // The connection's own port is replaced by the one the peer names in its hello.
    out.port = hello.port;
    out.flow = 0;
    out.scope = 0;
    return out.to_string();
}

}  // namespace veltrana::clipboard_sync::pairing
