#pragma once
// The encrypted, mutually authenticated channel every exchange between two
// devices runs over: a Noise XX handshake on the TCP stream (XXpsk3 with the
// pairing key), then messages of up to 48 MiB cut into encrypted frames.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "veltrana-base/function_ref.hpp"
#include "veltrana-clipboard-sync/error.hpp"
#include "veltrana-clipboard-sync/identity.hpp"
#include "veltrana-clipboard-sync/stream.hpp"

namespace veltrana::clipboard_sync {

namespace noise {
class CipherState;
}
struct ServiceState;

namespace channel {

enum class Role : std::uint8_t { Initiator, Responder };

// The largest message: 48 MiB.
inline constexpr std::uint64_t max_message_size = 50'331'648;
// The plaintext of one chunk: a frame of 65,535 bytes less the tag.
inline constexpr std::size_t max_chunk = 65'519;
// What a sync responder sends an initiator it does not know.
inline constexpr std::string_view refusal_marker{"\0not-paired", 11};

}  // namespace channel

class SecureChannel {
public:
    SecureChannel(Stream stream, const Key& remote_static, noise::CipherState send, noise::CipherState receive);
    ~SecureChannel();
    SecureChannel(SecureChannel&&) noexcept;
    SecureChannel& operator=(SecureChannel&&) noexcept;

    const Key& remote_static() const { return remote_; }
    std::string peer_device_id() const { return hex_id(remote_); }
    Stream& stream() { return stream_; }

    // The pieces the message functions drive.
    noise::CipherState& send_state() { return *send_; }
    noise::CipherState& receive_state() { return *receive_; }

private:
    Stream stream_;
    Key remote_{};
    std::unique_ptr<noise::CipherState> send_;
    std::unique_ptr<noise::CipherState> receive_;
};

namespace channel {

// Runs the handshake on `stream` (taken over; closed on failure). With `psk`
// the pairing pattern XXpsk3 is used.
Result<SecureChannel> open(Stream stream, const Key& static_private, const std::optional<Key>& psk, Role role);

// The responder of a sync connection: a peer that is not in the peer list
// gets the refusal marker and UnknownPeer.
Result<SecureChannel> accept_sync(Stream stream, const Key& static_private, ServiceState& state);
// The initiator: mode byte 1, the handshake, and the responder's key checked
// against the device id we stored for it.
Result<SecureChannel> connect_sync(Stream stream, const Key& static_private, std::string_view expected_id);

namespace secure {

// (bytes received so far, total) after each chunk.
using Progress = base::FunctionRef<void(std::uint64_t, std::uint64_t)>;
inline constexpr auto no_progress = [](std::uint64_t, std::uint64_t) {};

// One 2-byte big-endian length, then that many bytes.
Result<std::string> read_frame(Stream& stream);
Status write_frame(Stream& stream, std::string_view frame);

Status write_message(SecureChannel& channel, std::string_view message);
Result<std::string> read_message(SecureChannel& channel, Progress progress = no_progress);

}  // namespace secure
}  // namespace channel
}  // namespace veltrana::clipboard_sync
