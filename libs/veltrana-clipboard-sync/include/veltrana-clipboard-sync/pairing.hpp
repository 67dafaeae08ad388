#pragma once
// Pairing two devices with a six-digit code that never travels: both sides
// feed it to a symmetric SPAKE2 exchange over the ed25519 group on the bare
// stream, and the 32-byte result keys a Noise XXpsk3 handshake. A wrong code
// gives both sides different keys, which the handshake then refuses.

#include <cstdint>
#include <string>
#include <string_view>

#include "veltrana-clipboard-sync/channel.hpp"
#include "veltrana-clipboard-sync/wire.hpp"

namespace veltrana::clipboard_sync::pairing {

inline constexpr std::string_view exchange_identity = "veltrana-clipboard-pair-v1";
inline constexpr std::string_view confirmation = "paired";
// The key-exchange message: the side byte "S" and a compressed point.
inline constexpr std::size_t exchange_message_size = 33;
inline constexpr std::size_t max_exchange_frame = 256;

// Six decimal digits with leading zeros.
std::string format_code(std::uint64_t value);
// A code drawn uniformly below one million from the system's random source.
Result<std::string> new_code();

// One side of a SPAKE2 exchange, kept apart from the stream for tests.
class Spake2 {
public:
    explicit Spake2(std::string_view password);
    ~Spake2();
    Spake2(const Spake2&) = delete;
    Spake2& operator=(const Spake2&) = delete;

    // The 33-byte outbound message.
    const std::string& message() const { return message_; }
    // The 32-byte shared key, or Handshake for a message that is not 33
    // bytes, lacks the side byte or holds no valid group element.
    Result<Key> finish(std::string_view inbound) const;

private:
    std::array<std::uint8_t, 32> x_{};
    std::array<std::uint8_t, 32> w_{};
    std::array<std::uint8_t, 32> pw_hash_{};
    std::string message_;
};

// Writes our message, reads the peer's, returns the shared key.
Result<Key> exchange_key(Stream& stream, std::string_view code);

// The responder after the mode byte 2: key exchange, XXpsk3, "paired".
Result<SecureChannel> respond_handshake(Stream stream, const Key& static_private, std::string_view code);
// The initiator: mode byte 2, key exchange, XXpsk3, and the confirmation.
Result<SecureChannel> initiate_handshake(Stream stream, const Key& static_private, std::string_view code);

// The address's IP with the hello's port, as text.
std::string peer_address(const wire::PairHello& hello, const SocketAddress& address);

}  // namespace veltrana::clipboard_sync::pairing

namespace veltrana::clipboard_sync {
struct ServiceState;
}

namespace veltrana::clipboard_sync::pairing {

// The responder's run on a connection whose mode byte was 2: takes the offer
// (one attempt per code), pairs, stores the peer and sends the event.
Status respond(Stream stream, const SocketAddress& remote, ServiceState& state);
// The initiator's run: the responder's name, or the error.
Result<std::string> initiate(ServiceState& state, const SocketAddress& address, std::string_view code);

}  // namespace veltrana::clipboard_sync::pairing
