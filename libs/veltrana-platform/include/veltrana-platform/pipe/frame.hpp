#pragma once
// Length-prefixed frames on the pipe between the text service and the engine:
// a 32-bit little-endian body length, then that many bytes of JSON holding one
// message. Both ends read and write frames with these functions, and neither
// keeps any state between calls, so a connection needs nothing but its stream.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "veltrana-base/json/content.hpp"
#include "veltrana-base/result.hpp"
#include "veltrana-platform/io_error.hpp"
#include "veltrana-platform/pipe/frame_error.hpp"

namespace veltrana::platform::pipe {

// The largest body either end accepts or sends, itself included. The reader
// grows its buffer as the body arrives, so an announced length alone costs
// no memory.
inline constexpr std::size_t max_frame_size = 0x1000000;

// The text of the failure when the stream ends inside a length prefix.
inline constexpr std::string_view closed_mid_frame = "connection closed mid-frame";

// A blocking byte stream: the connection's socket, or a stand-in in tests.
class ByteStream {
public:
    virtual ~ByteStream() = default;
    // Between 1 and buffer.size() bytes, or 0 at the end of the stream; a
    // peer that has closed its end counts as the end, not as a failure.
    virtual base::Result<std::size_t, IoError> read(std::span<char> buffer) = 0;
    // How many of the bytes the stream took; 0 is a stream that takes none.
    virtual base::Result<std::size_t, IoError> write(std::span<const char> bytes) = 0;
};

// A connected socket (or pipe) descriptor, not owned. Interrupted calls are
// retried; a reset or broken connection reads as the end of the stream; a
// write to a closed peer fails with EPIPE instead of raising SIGPIPE.
class FdStream final : public ByteStream {
public:
    explicit FdStream(int fd) : fd_(fd) {}
    base::Result<std::size_t, IoError> read(std::span<char> buffer) override;
    base::Result<std::size_t, IoError> write(std::span<const char> bytes) override;

private:
    int fd_;
};

// Reads the stream a few kilobytes at a time: a frame's prefix and body,
// which the other end writes together, then come in with one read rather
// than two. A read larger than the buffer, with nothing kept, goes straight
// to the caller's bytes. Writes pass through.
class ReadAhead final : public ByteStream {
public:
    explicit ReadAhead(ByteStream& inner) : inner_(inner) {}
    base::Result<std::size_t, IoError> read(std::span<char> buffer) override;
    base::Result<std::size_t, IoError> write(std::span<const char> bytes) override { return inner_.write(bytes); }
    // Bytes read from the stream and not handed out yet: a caller that waits
    // on the descriptor before reading must not wait while there are any.
    std::size_t buffered() const { return have_ - at_; }

private:
    ByteStream& inner_;
    std::array<char, 4096> kept_{};
    std::size_t at_ = 0;
    std::size_t have_ = 0;
};

// One frame body: none at a clean end of the stream (before the first prefix
// byte); Io when the stream fails or ends inside the frame; TooLarge, with no
// body byte read, when the prefix announces more than max_frame_size.
base::Result<std::optional<std::string>, FrameError> read_frame_body(ByteStream& stream);

// Writes the prefix and then the body, each until the stream has taken all of
// it. A body above max_frame_size is TooLarge and nothing is written.
base::Result<void, FrameError> write_frame_body(ByteStream& stream, std::string_view body);

// How a message type is read from and written to a body. Specialised next to
// each message type with
//     static base::Result<M, base::json::Error> decode(std::string_view body);
//     static void encode(const M& message, std::string& out);
template <class M>
struct MessageCodec;

// One decoded message, or none at a clean end of the stream. A body that does
// not decode is Json; the stream then stands at the next frame.
template <class M>
base::Result<std::optional<M>, FrameError> read_frame(ByteStream& stream) {
    auto body = read_frame_body(stream);
    if (!body) return base::err(std::move(body).error());
    if (!*body) return std::optional<M>();
    auto message = MessageCodec<M>::decode(**body);
    if (!message) return base::err(FrameError(FrameError::Json{message.error().to_string()}));
    return std::optional<M>(std::move(*message));
}

// The bytes of a frame's length prefix.
inline constexpr std::size_t frame_prefix_size = 4;

// Writes `framed`, frame_prefix_size bytes kept for the prefix and then the
// body, with the prefix filled in, in one write where the stream takes it
// all: a reader waiting for the frame wakes once, not once for the prefix
// and again for the body. A body above max_frame_size is TooLarge and
// nothing is written.
base::Result<void, FrameError> write_prefixed_frame(ByteStream& stream, std::string& framed);

// The same with the body written into `buffer`, which a connection keeps
// from frame to frame: its bytes are then allocated once, not per frame.
template <class M>
base::Result<void, FrameError> write_frame(ByteStream& stream, const M& message, std::string& buffer) {
    buffer.assign(frame_prefix_size, '\0');
    MessageCodec<M>::encode(message, buffer);
    return write_prefixed_frame(stream, buffer);
}

template <class M>
base::Result<void, FrameError> write_frame(ByteStream& stream, const M& message) {
    std::string body;
    body.reserve(128);
    return write_frame(stream, message, body);
}

}  // namespace veltrana::platform::pipe
