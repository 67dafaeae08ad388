/*
 * Carries out the three-message Noise XX handshake, optionally with a pre-shared key, and yields
 * the two cipher states that protect later traffic. Hashing feeds key derivation, which rekeys a
 * cipher as each Diffie-Hellman result is mixed in. Both sides must perform identical mixing steps
 * in identical order, because the running hash is the associated data of each handshake encryption
 * and any divergence makes a tag fail. Control alternates between writing and reading messages as
 * a step counter advances; splitting comes after the third message.
 */
#include "noise.hpp"

#include <openssl/evp.h>
#include <sodium.h>

#include <cstring>
#include <limits>

namespace veltrana::clipboard_sync::noise {

namespace {

std::span<const std::uint8_t> bytes_of(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

constexpr std::size_t block = 64;

// One digest computation. The object owns its OpenSSL context, hence no copying, and finish ends
// the computation, so a second digest needs a new object.
struct Blake2s {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    Blake2s() { EVP_DigestInit_ex(ctx, EVP_blake2s256(), nullptr); }
    ~Blake2s() { EVP_MD_CTX_free(ctx); }
    Blake2s(const Blake2s&) = delete;
    Blake2s& operator=(const Blake2s&) = delete;
    void update(std::span<const std::uint8_t> d) { EVP_DigestUpdate(ctx, d.data(), d.size()); }
    Hash finish() {
        Hash out{};
        unsigned int n = 0;
        EVP_DigestFinal_ex(ctx, out.data(), &n);
        return out;
    }
};

// HKDF of the Noise framework: two or three outputs chained from one HMAC key.
void hkdf(const Hash& ck, std::span<const std::uint8_t> ikm, Hash& o1, Hash& o2, Hash* o3) {
    // The caller may pass the same object as ck and o1, as mix_key does with ck_. That works
    // because ck is read only here, before o1 is written.
    Hash temp = hmac_blake2s(ck, ikm);
    const std::uint8_t one = 1;
    o1 = hmac_blake2s(temp, {&one, 1});
    std::uint8_t buf[33];
    std::memcpy(buf, o1.data(), 32);
    // Each later output hashes the previous output followed by its own number: o2 covers o1 and
    // the byte 2, o3 covers o2 and the byte 3.
    buf[32] = 2;
    o2 = hmac_blake2s(temp, buf);
    if (o3) {
        std::memcpy(buf, o2.data(), 32);
        buf[32] = 3;
        *o3 = hmac_blake2s(temp, buf);
    }
    sodium_memzero(temp.data(), temp.size());
    sodium_memzero(buf, sizeof buf);
}

// Four zero bytes, then the counter in little-endian order: n = 258 gives 02 at index 4, 01 at
// index 5 and zeros elsewhere.
void nonce_bytes(std::uint64_t n, unsigned char out[12]) {
    std::memset(out, 0, 12);
    for (int i = 0; i < 8; ++i) out[4 + i] = static_cast<unsigned char>(n >> (8 * i));
}

}  // namespace

Hash blake2s(std::span<const std::uint8_t> data) {
    Blake2s h;
    h.update(data);
    return h.finish();
}

Hash hmac_blake2s(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
    std::uint8_t k[block] = {};
    // HMAC needs a key of exactly one block. Longer keys are replaced by their digest; shorter
    // ones keep the zero padding from the initialiser.
    if (key.size() > block) {
        Hash hk = blake2s(key);
        std::memcpy(k, hk.data(), hk.size());
    } else if (!key.empty()) {
        std::memcpy(k, key.data(), key.size());
    }
    std::uint8_t pad[block];
    for (std::size_t i = 0; i < block; ++i) pad[i] = k[i] ^ 0x36;
    Blake2s inner;
    inner.update(pad);
    inner.update(data);
    Hash in = inner.finish();
    for (std::size_t i = 0; i < block; ++i) pad[i] = k[i] ^ 0x5c;
    Blake2s outer;
    outer.update(pad);
    outer.update(in);
    sodium_memzero(k, sizeof k);
    sodium_memzero(pad, sizeof pad);
    return outer.finish();
}

bool CipherState::encrypt_with_ad(std::span<const std::uint8_t> ad, std::span<const std::uint8_t> plain,
                                  std::string& out) {
    // Before a key is set, data passes through unchanged and without a tag. This is how the first
    // XX message travels when there is no pre-shared key.
    if (!has_key_) {
        out.append(reinterpret_cast<const char*>(plain.data()), plain.size());
        return true;
    }
    // The last nonce value is reserved by the framework.
    if (nonce_ == std::numeric_limits<std::uint64_t>::max()) return false;
    unsigned char nonce[12];
    nonce_bytes(nonce_, nonce);
    // Output is appended, so bytes already in the buffer stay: 32 plaintext bytes add 48, the last
    // 16 being the tag.
    const std::size_t at = out.size();
    out.resize(at + plain.size() + tag_size);
    unsigned long long written = 0;
    crypto_aead_chacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char*>(out.data() + at), &written,
                                              plain.data(), plain.size(), ad.data(), ad.size(), nullptr, nonce,
                                              key_.data());
    out.resize(at + written);
    ++nonce_;
    return true;
}

bool CipherState::decrypt_with_ad(std::span<const std::uint8_t> ad, std::span<const std::uint8_t> cipher,
                                  std::string& out) {
    if (!has_key_) {
        out.append(reinterpret_cast<const char*>(cipher.data()), cipher.size());
        return true;
    }
    if (cipher.size() < tag_size || nonce_ == std::numeric_limits<std::uint64_t>::max()) return false;
    unsigned char nonce[12];
    nonce_bytes(nonce_, nonce);
    const std::size_t at = out.size();
    out.resize(at + cipher.size() - tag_size);
    unsigned long long written = 0;
    if (crypto_aead_chacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(out.data() + at), &written,
                                                  nullptr, cipher.data(), cipher.size(), ad.data(), ad.size(),
                                                  nonce, key_.data()) != 0) {
        // A failed tag restores the buffer's former length and leaves the nonce where it was, so
        // the caller sees no unauthenticated plaintext.
        out.resize(at);
        return false;
    }
    out.resize(at + written);
    ++nonce_;
    return true;
}

HandshakeState::HandshakeState(Role role, const Key& static_private, const std::optional<Key>& psk)
    : role_(role), s_(static_private), psk_(psk) {
    s_pub_ = public_key_of(s_);
    const std::string_view name = psk_ ? protocol_xx_psk3 : protocol_xx;
    // Names of at most 32 bytes are padded, longer ones hashed.
    if (name.size() <= h_.size()) {
        h_.fill(0);
        std::memcpy(h_.data(), name.data(), name.size());
    } else {
        h_ = blake2s(bytes_of(name));
    }
    // The chaining key starts as the protocol name's hash, so it must be copied before the
    // prologue changes h_. Mixing even an empty prologue rehashes h_.
    ck_ = h_;
    mix_hash({});  // the empty prologue
}

HandshakeState::~HandshakeState() {
    sodium_memzero(s_.data(), s_.size());
    sodium_memzero(e_.data(), e_.size());
    sodium_memzero(ck_.data(), ck_.size());
    if (psk_) sodium_memzero(psk_->data(), psk_->size());
}

// Steps 0 and 2 are written by the initiator, step 1 by the responder.
bool HandshakeState::my_turn() const { return (step_ % 2 == 0) == (role_ == Role::Initiator); }

void HandshakeState::mix_hash(std::span<const std::uint8_t> data) {
    Blake2s h;
    h.update(h_);
    h.update(data);
    h_ = h.finish();
}

bool HandshakeState::mix_key(std::span<const std::uint8_t> ikm) {
    Hash k{};
    hkdf(ck_, ikm, ck_, k, nullptr);
    cipher_.initialize_key(k);
    sodium_memzero(k.data(), k.size());
    return true;
}

// Derives three values from the pre-shared key: the next chaining key, a value for the running
// hash and the next cipher key.
void HandshakeState::mix_key_and_hash(std::span<const std::uint8_t> ikm) {
    Hash th{};
    Hash k{};
    hkdf(ck_, ikm, ck_, th, &k);
    mix_hash(th);
    cipher_.initialize_key(k);
    sodium_memzero(k.data(), k.size());
}

bool HandshakeState::dh(const Key& priv, const Key& pub) {
    Key shared{};
    // libsodium refuses points of small order, whose product is all zeros.
    if (crypto_scalarmult(shared.data(), priv.data(), pub.data()) != 0) return false;
    mix_key(shared);
    sodium_memzero(shared.data(), shared.size());
    return true;
}

bool HandshakeState::encrypt_and_hash(std::span<const std::uint8_t> plain, std::string& out) {
    // Remembers where the new ciphertext begins. The buffer may already hold the ephemeral key,
    // which was hashed on its own and must not be hashed twice.
    const std::size_t at = out.size();
    if (!cipher_.encrypt_with_ad(h_, plain, out)) return false;
    mix_hash(bytes_of(std::string_view(out).substr(at)));
    return true;
}

bool HandshakeState::decrypt_and_hash(std::span<const std::uint8_t> cipher, std::string& out) {
    if (!cipher_.decrypt_with_ad(h_, cipher, out)) return false;
    // The ciphertext is hashed, not the plaintext, matching the sender, and only after decryption
    // used the earlier h_ as associated data.
    mix_hash(cipher);
    return true;
}

void HandshakeState::write_ephemeral(std::string& out) {
    randombytes_buf(e_.data(), e_.size());
    e_pub_ = public_key_of(e_);
    out.append(reinterpret_cast<const char*>(e_pub_.data()), 32);
    mix_hash(e_pub_);
    // With a pre-shared key the ephemeral also sets a cipher key, so even the first message's
    // empty payload has a tag: 48 bytes instead of 32.
    if (psk_) mix_key(e_pub_);
}

// A failure midway may leave the hash and keys already advanced while step_ stands still, so the
// handshake must be abandoned rather than retried.
bool HandshakeState::write_message(std::string& out) {
    if (finished() || !my_turn()) return false;
    out.clear();
    if (step_ < 2) write_ephemeral(out);
    if (step_ == 1) {
        // re_ is set here because step 1 is reached only after reading the first message. Mixing
        // this secret first means the static key below is sent encrypted.
        if (!dh(e_, *re_)) return false;                   // ee
        if (!encrypt_and_hash(s_pub_, out)) return false;  // s
        if (!dh(s_, *re_)) return false;                   // es, responder side
    } else if (step_ == 2) {
        if (!encrypt_and_hash(s_pub_, out)) return false;  // s
        if (!dh(s_, *re_)) return false;                   // se, initiator side
        // The pre-shared key itself enters only now, just before the payload. Sides with different
        // keys therefore get through two messages, and the responder's check of this payload's tag
        // is what fails.
        if (psk_) mix_key_and_hash(*psk_);
    }
    if (!encrypt_and_hash({}, out)) return false;  // the empty payload
    if (out.size() > max_message) return false;
    ++step_;
    return true;
}

// Mirrors write_message token by token. Each Diffie-Hellman pairs the opposite halves of the
// writer's, giving both sides the same secret.
bool HandshakeState::read_message(std::string_view message) {
    if (finished() || my_turn() || message.size() > max_message) return false;
    auto bytes = bytes_of(message);
    std::string scratch;
    auto take_key = [&](std::size_t at, Key& key) {
        std::memcpy(key.data(), bytes.data() + at, 32);
    };
    std::size_t at = 0;
    if (step_ == 0 || step_ == 1) {
        if (bytes.size() < 32) return false;
        Key re{};
        take_key(0, re);
        re_ = re;
        mix_hash(re);
        if (psk_) mix_key(re);
        at = 32;
        if (step_ == 1) {
            if (!dh(e_, *re_)) return false;  // ee
            // An encrypted static key takes 48 bytes: 32 of key and 16 of tag.
            const std::size_t s_len = 32 + tag_size;
            if (bytes.size() - at < s_len) return false;
            scratch.clear();
            if (!decrypt_and_hash(bytes.subspan(at, s_len), scratch) || scratch.size() != 32) return false;
            Key rs{};
            std::memcpy(rs.data(), scratch.data(), 32);
            rs_ = rs;
            at += s_len;
            if (!dh(e_, *rs_)) return false;  // es, initiator side
        }
    } else {
        const std::size_t s_len = 32 + tag_size;
        if (bytes.size() < s_len) return false;
        if (!decrypt_and_hash(bytes.subspan(0, s_len), scratch) || scratch.size() != 32) return false;
        Key rs{};
        std::memcpy(rs.data(), scratch.data(), 32);
        rs_ = rs;
        at = s_len;
        if (!dh(e_, *rs_)) return false;  // se, responder side
        if (psk_) mix_key_and_hash(*psk_);
    }
    // The payload: with a key it must at least hold its tag.
    if (cipher_.has_key() && bytes.size() - at < tag_size) return false;
    // Decryption appends, so the static key left from above is cleared first. The payload is
    // authenticated and then dropped.
    scratch.clear();
    if (!decrypt_and_hash(bytes.subspan(at), scratch)) return false;
    ++step_;
    return true;
}

// Call only once the third message is done, when both chaining keys agree. The pair is ordered as
// send, then receive: c1 carries initiator to responder traffic, so the responder gets the two
// swapped.
std::pair<CipherState, CipherState> HandshakeState::split() {
    Hash k1{};
    Hash k2{};
    hkdf(ck_, {}, k1, k2, nullptr);
    CipherState c1;
    CipherState c2;
    c1.initialize_key(k1);
    c2.initialize_key(k2);
    sodium_memzero(k1.data(), k1.size());
    sodium_memzero(k2.data(), k2.size());
    if (role_ == Role::Initiator) return {c1, c2};
    return {c2, c1};
}

}  // namespace veltrana::clipboard_sync::noise
