/*
 * Makes a new random Ed25519 key pair with libsodium for each object and signs messages with it.
 * Key and signatures leave as padded Base64, the form the index code takes.
 */
#pragma once
// A key pair of the test's own and Base64 signatures made with it.

#include <sodium.h>

#include <array>
#include <string>
#include <string_view>

namespace veltrana::update::testkeys {

struct KeyPair {
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_key{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_key{};
    std::string public_base64;

    KeyPair() {
        // Returns 1 when the library is already running, as for a second KeyPair, so only a
        // negative result is a failure.
        if (sodium_init() < 0) throw std::runtime_error("libsodium did not start");
        crypto_sign_keypair(public_key.data(), secret_key.data());
        public_base64 = base64(public_key.data(), public_key.size());
    }

    static std::string base64(const unsigned char* bytes, std::size_t size) {
        // The length macro counts the terminating NUL: 89 for a 64-byte signature, cut to 88
        // below.
        std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
        sodium_bin2base64(out.data(), out.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
        out.resize(out.size() - 1);  // the terminating NUL
        return out;
    }

    std::string sign(std::string_view message) const {
        std::array<unsigned char, crypto_sign_BYTES> sig{};
        // Detached mode writes the signature alone, without the message. Its length is fixed, so
        // none is asked for.
        crypto_sign_detached(sig.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                             secret_key.data());
        return base64(sig.data(), sig.size());
    }
};

}  // namespace veltrana::update::testkeys
