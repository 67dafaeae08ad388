/*
 * Runs the Noise handshake over a byte stream, then carries whole messages over the resulting
 * cipher states. Every handshake message and encrypted chunk travels in a frame with a 2-byte
 * big-endian length. A message is one encrypted 4-byte total followed by its encrypted chunks,
 * which the reader joins until the total is reached. The cipher states count nonces, so both ends
 * must handle the same chunks in the same order; after an error in the middle of a message the
 * channel can't pick up at the next one.
 */
#include <cstring>

#include "noise.hpp"
#include "veltrana-clipboard-sync/channel.hpp"

namespace veltrana::clipboard_sync {

namespace {

std::span<const std::uint8_t> bytes_of(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

SecureChannel::SecureChannel(Stream stream, const Key& remote_static, noise::CipherState send,
                             noise::CipherState receive)
    : stream_(std::move(stream)),
      remote_(remote_static),
      send_(std::make_unique<noise::CipherState>(send)),
      receive_(std::make_unique<noise::CipherState>(receive)) {}

// Destroying or replacing the held cipher states needs their full type, which noise.hpp supplies
// here.
SecureChannel::~SecureChannel() = default;
SecureChannel::SecureChannel(SecureChannel&&) noexcept = default;
SecureChannel& SecureChannel::operator=(SecureChannel&&) noexcept = default;

namespace channel {

// Alternates writing and reading until three handshake messages have passed: the initiator writes
// 0 and 2, the responder 1. The stream is taken by value and comes back only inside the finished
// channel, not on an error.
Result<SecureChannel> open(Stream stream, const Key& static_private, const std::optional<Key>& psk, Role role) {
    noise::HandshakeState hs(role == Role::Initiator ? noise::Role::Initiator : noise::Role::Responder,
                             static_private, psk);
    std::string buffer;
    buffer.reserve(noise::max_message);
    while (!hs.finished()) {
        if (hs.my_turn()) {
            if (!hs.write_message(buffer)) return base::err(Error::handshake());
            if (auto st = secure::write_frame(stream, buffer); !st) return base::err(std::move(st).error());
        } else {
            auto frame = secure::read_frame(stream);
            if (!frame) return base::err(std::move(frame).error());
            if (!hs.read_message(*frame)) return base::err(Error::handshake());
        }
    }
    // Keeps the dereference below valid. The peer's key is not compared with any known key here;
    // the channel only carries it.
    if (!hs.remote_static()) return base::err(Error::handshake());
    auto [send, receive] = hs.split();
    return SecureChannel(std::move(stream), *hs.remote_static(), send, receive);
}

namespace secure {

Result<std::string> read_frame(Stream& stream) {
    unsigned char len[2];
    if (auto st = stream.read_exact(reinterpret_cast<char*>(len), 2); !st) return base::err(std::move(st).error());
    // Length bytes 1 and 2 give 1 * 256 + 2 = 258. Two bytes also cap this allocation at 65535,
    // whatever the peer sends.
    std::string frame(static_cast<std::size_t>(len[0]) << 8 | len[1], '\0');
    if (auto st = stream.read_exact(frame.data(), frame.size()); !st) return base::err(std::move(st).error());
    return frame;
}

Status write_frame(Stream& stream, std::string_view frame) {
    // A longer frame would not fit the two length bytes.
    if (frame.size() > 0xffff) return base::err(Error::handshake());
    std::string out;
    out.reserve(2 + frame.size());
    out.push_back(static_cast<char>(frame.size() >> 8));
    out.push_back(static_cast<char>(frame.size() & 0xff));
    out.append(frame);
    return stream.write_all(out);
}

namespace {

// Encrypts one plaintext behind its 2-byte length in `buffer` and sends it.
Status send_chunk(SecureChannel& channel, std::string_view plain, std::string& buffer) {
    // Encryption appends and its output length is known only afterwards, so two bytes are held
    // free and filled in below. Four plain bytes become 20 with the 16-byte tag, giving length
    // bytes 0 and 20. The plaintext may be at most 65519 bytes for the length to fit.
    buffer.assign(2, '\0');
    if (!channel.send_state().encrypt_with_ad({}, bytes_of(plain), buffer)) return base::err(Error::handshake());
    const std::size_t len = buffer.size() - 2;
    buffer[0] = static_cast<char>(len >> 8);
    buffer[1] = static_cast<char>(len & 0xff);
    return channel.stream().write_all(buffer);
}

Result<std::size_t> read_chunk(SecureChannel& channel, std::string& plain) {
    auto frame = read_frame(channel.stream());
    if (!frame) return base::err(std::move(frame).error());
    plain.clear();
    if (!channel.receive_state().decrypt_with_ad({}, bytes_of(*frame), plain)) return base::err(Error::handshake());
    return plain.size();
}

}  // namespace

Status write_message(SecureChannel& channel, std::string_view message) {
    if (message.size() > max_message_size) return base::err(Error::protocol("message too large"));
    std::string buffer;
    buffer.reserve(2 + noise::max_message);
    const auto n = static_cast<std::uint32_t>(message.size());
    // Big-endian, as read_message() expects: 70000 is sent as 0, 1, 0x11, 0x70.
    const char header[4] = {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                            static_cast<char>(n)};
    if (auto st = send_chunk(channel, {header, 4}, buffer); !st) return st;
    // An empty message skips this loop and consists of the header alone.
    for (std::size_t at = 0; at < message.size(); at += max_chunk) {
        if (auto st = send_chunk(channel, message.substr(at, max_chunk), buffer); !st) return st;
    }
    return {};
}

Result<std::string> read_message(SecureChannel& channel, Progress progress) {
    std::string plain;
    plain.reserve(noise::max_message);
    auto got = read_chunk(channel, plain);
    if (!got) return base::err(std::move(got).error());
    // The total must come alone in its chunk, never together with message bytes.
    if (*got != 4) return base::err(Error::protocol("bad message header"));
    const auto* h = reinterpret_cast<const unsigned char*>(plain.data());
    const std::uint64_t total =
        (std::uint64_t{h[0]} << 24) | (std::uint64_t{h[1]} << 16) | (std::uint64_t{h[2]} << 8) | h[3];
    if (total > max_message_size) return base::err(Error::protocol("message too large"));
    std::string message;
    // Grown as chunks arrive rather than reserved from the peer's claim.
    while (message.size() < total) {
        auto chunk = read_chunk(channel, plain);
        if (!chunk) return base::err(std::move(chunk).error());
        // An empty chunk would let the loop run on without progress, and an overrun would mean the
        // chunks don't end where the header said.
        if (*chunk == 0 || message.size() + *chunk > total) return base::err(Error::protocol("bad message chunk"));
        message.append(plain);
        // Called after each chunk on the caller's thread; an empty message never calls it.
        progress(message.size(), total);
    }
    return message;
}

}  // namespace secure
}  // namespace channel
}  // namespace veltrana::clipboard_sync
