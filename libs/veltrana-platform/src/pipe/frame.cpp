#include "veltrana-platform/pipe/frame.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace veltrana::platform::pipe {

namespace {

// What a frame's body buffer starts at; it doubles as the bytes come.
constexpr std::size_t first_body_chunk = 0x10000;

enum class Fill { Full, EndAtStart, EndInside };

// Reads until `buffer` is full, asking each time for what is still missing.
base::Result<Fill, IoError> fill(ByteStream& stream, std::span<char> buffer) {
    std::size_t got = 0;
    while (got < buffer.size()) {
        auto n = stream.read(buffer.subspan(got));
        if (!n) return base::err(std::move(n).error());
        if (*n == 0) return got == 0 ? Fill::EndAtStart : Fill::EndInside;
        // A stream never reports more than it was asked for; should one do so
        // anyway, the frame is not trusted past the buffer.
        if (*n > buffer.size() - got) return base::err(IoError::other("stream read past the requested length"));
        got += *n;
    }
    return Fill::Full;
}

base::Result<void, FrameError> write_all(ByteStream& stream, std::span<const char> bytes) {
    while (!bytes.empty()) {
        auto n = stream.write(bytes);
        if (!n) return base::err(FrameError(FrameError::Io{std::move(n).error()}));
        if (*n == 0) return base::err(FrameError(FrameError::Io{IoError::other("the stream accepted no bytes")}));
        if (*n > bytes.size()) {
            return base::err(FrameError(FrameError::Io{IoError::other("stream wrote past the given length")}));
        }
        bytes = bytes.subspan(*n);
    }
    return {};
}

// The little-endian length of a body of `size` bytes, at most max_frame_size.
void put_prefix(char* at, std::size_t size) {
    const auto length = static_cast<std::uint32_t>(size);
    for (std::size_t i = 0; i < frame_prefix_size; ++i) at[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
}

}  // namespace

base::Result<std::size_t, IoError> ReadAhead::read(std::span<char> buffer) {
    if (buffer.empty()) return std::size_t{0};
    if (at_ == have_) {
        if (buffer.size() >= kept_.size()) return inner_.read(buffer);
        auto n = inner_.read(std::span<char>(kept_));
        if (!n) return n;
        if (*n > kept_.size()) return base::err(IoError::other("stream read past the requested length"));
        at_ = 0;
        have_ = *n;
        if (have_ == 0) return std::size_t{0};
    }
    const std::size_t n = std::min(buffer.size(), have_ - at_);
    std::memcpy(buffer.data(), kept_.data() + at_, n);
    at_ += n;
    return n;
}

base::Result<std::optional<std::string>, FrameError> read_frame_body(ByteStream& stream) {
    std::array<char, 4> prefix{};
    auto head = fill(stream, prefix);
    if (!head) return base::err(FrameError(FrameError::Io{std::move(head).error()}));
    if (*head == Fill::EndAtStart) return std::optional<std::string>();
    if (*head == Fill::EndInside) {
        return base::err(FrameError(FrameError::Io{IoError::other(std::string(closed_mid_frame))}));
    }

    std::uint32_t size = 0;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        size |= static_cast<std::uint32_t>(static_cast<unsigned char>(prefix[i])) << (8 * i);
    }
    if (size > max_frame_size) return base::err(FrameError(FrameError::TooLarge{size}));

    // The buffer grows with the bytes that have arrived, not with what the
    // prefix announces: a peer that announces 16 MiB and stalls holds a
    // small buffer, not 16 MiB.
    std::string body(std::min<std::size_t>(size, first_body_chunk), '\0');
    std::size_t got = 0;
    while (got < size) {
        if (got == body.size()) body.resize(std::min<std::size_t>(size, body.size() * 2));
        auto rest = fill(stream, std::span<char>(body).subspan(got, body.size() - got));
        if (!rest) return base::err(FrameError(FrameError::Io{std::move(rest).error()}));
        if (*rest != Fill::Full) {
            return base::err(FrameError(FrameError::Io{IoError::other("unexpected end of file")}));
        }
        got = body.size();
    }
    return std::optional<std::string>(std::move(body));
}

base::Result<void, FrameError> write_frame_body(ByteStream& stream, std::string_view body) {
    if (body.size() > max_frame_size) return base::err(FrameError(FrameError::TooLarge{body.size()}));
    std::array<char, frame_prefix_size> prefix{};
    put_prefix(prefix.data(), body.size());
    if (auto st = write_all(stream, prefix); !st) return st;
    return write_all(stream, body);
}

base::Result<void, FrameError> write_prefixed_frame(ByteStream& stream, std::string& framed) {
    if (framed.size() < frame_prefix_size) {
        return base::err(FrameError(FrameError::Io{IoError::other("no room for the frame prefix")}));
    }
    const std::size_t size = framed.size() - frame_prefix_size;
    if (size > max_frame_size) return base::err(FrameError(FrameError::TooLarge{size}));
    put_prefix(framed.data(), size);
    return write_all(stream, framed);
}

}  // namespace veltrana::platform::pipe
