#pragma once
// The Noise handshake and transport states for the one pattern the sync
// speaks, XX over X25519, ChaCha20-Poly1305 and BLAKE2s, with or without a
// pre-shared key mixed in after the third message (XXpsk3). Kept to what the
// channel needs: no prologue, empty payloads, 32-byte keys.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "veltrana-clipboard-sync/identity.hpp"

namespace veltrana::clipboard_sync::noise {

inline constexpr std::string_view protocol_xx = "Noise_XX_25519_ChaChaPoly_BLAKE2s";
inline constexpr std::string_view protocol_xx_psk3 = "Noise_XXpsk3_25519_ChaChaPoly_BLAKE2s";
inline constexpr std::size_t max_message = 65535;
inline constexpr std::size_t tag_size = 16;

using Hash = std::array<std::uint8_t, 32>;

// One direction's key and nonce.
class CipherState {
public:
    bool has_key() const { return has_key_; }
    void initialize_key(const Hash& key) {
        key_ = key;
        has_key_ = true;
        nonce_ = 0;
    }
    // Appends the ciphertext (or the plaintext while there is no key).
    // False when the nonces are used up.
    bool encrypt_with_ad(std::span<const std::uint8_t> ad, std::span<const std::uint8_t> plain, std::string& out);
    // The plaintext, or none when authentication fails.
    bool decrypt_with_ad(std::span<const std::uint8_t> ad, std::span<const std::uint8_t> cipher, std::string& out);

private:
    Hash key_{};
    std::uint64_t nonce_ = 0;
    bool has_key_ = false;
};

enum class Role : std::uint8_t { Initiator, Responder };

class HandshakeState {
public:
    HandshakeState(Role role, const Key& static_private, const std::optional<Key>& psk);
    ~HandshakeState();
    HandshakeState(const HandshakeState&) = delete;
    HandshakeState& operator=(const HandshakeState&) = delete;

    // Whose turn it is: the initiator writes messages 0 and 2.
    bool my_turn() const;
    bool finished() const { return step_ >= 3; }
    // The next handshake message with an empty payload; false on failure.
    bool write_message(std::string& out);
    // Takes the peer's message; any payload is dropped. False on failure.
    bool read_message(std::string_view message);

    const std::optional<Key>& remote_static() const { return rs_; }
    // After the last message: the initiator's sending and receiving states.
    std::pair<CipherState, CipherState> split();

private:
    void write_ephemeral(std::string& out);
    void mix_hash(std::span<const std::uint8_t> data);
    bool mix_key(std::span<const std::uint8_t> ikm);
    void mix_key_and_hash(std::span<const std::uint8_t> ikm);
    bool dh(const Key& priv, const Key& pub);
    bool encrypt_and_hash(std::span<const std::uint8_t> plain, std::string& out);
    bool decrypt_and_hash(std::span<const std::uint8_t> cipher, std::string& out);

    Role role_;
    Key s_{};
    Key s_pub_{};
    Key e_{};
    Key e_pub_{};
    std::optional<Key> re_;
    std::optional<Key> rs_;
    std::optional<Key> psk_;
    Hash ck_{};
    Hash h_{};
    CipherState cipher_;
    int step_ = 0;
};

// BLAKE2s-256 and its HMAC, exposed for the tests' known answers.
Hash blake2s(std::span<const std::uint8_t> data);
Hash hmac_blake2s(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);

}  // namespace veltrana::clipboard_sync::noise
