#pragma once
// A connected TCP stream and the socket addresses the sync dials and stores.
// Every read and write is bounded by the time-outs the caller sets, so a
// silent peer ends in an Io error rather than a hung thread.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "veltrana-clipboard-sync/error.hpp"

namespace veltrana::clipboard_sync {

struct SocketAddress {
    bool v6 = false;
    // IPv4 in the first four bytes, network order.
    std::array<std::uint8_t, 16> ip{};
    std::uint16_t port = 0;
    std::uint32_t flow = 0;   // IPv6 only
    std::uint32_t scope = 0;  // IPv6 only

    static SocketAddress v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint16_t port);
    // "a.b.c.d:port" or "[v6]:port"; none for anything else.
    static std::optional<SocketAddress> parse(std::string_view text);
    // The form parse reads back; IPv6 without flow and scope.
    std::string to_string() const;
    // The address without its port.
    std::string ip_string() const;

    friend bool operator==(const SocketAddress&, const SocketAddress&) = default;
};

class Stream {
public:
    Stream() = default;
    explicit Stream(int fd) : fd_(fd) {}
    ~Stream() { close(); }
    Stream(Stream&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Stream& operator=(Stream&& other) noexcept;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // A TCP connection within `timeout`.
    static Result<Stream> connect(const SocketAddress& to, std::chrono::milliseconds timeout);

    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void close();
    // Stops both directions without giving up the descriptor.
    void shutdown();

    Status set_timeouts(std::chrono::milliseconds read, std::chrono::milliseconds write);
    // Every byte, retrying interrupted and partial writes; a write that takes
    // nothing is an error.
    Status write_all(std::string_view bytes);
    // Exactly `size` bytes; the stream ending first is "unexpected end of file".
    Status read_exact(char* out, std::size_t size);
    // The address of the other end, when the system knows it.
    std::optional<SocketAddress> peer_address() const;

private:
    int fd_ = -1;
};

}  // namespace veltrana::clipboard_sync
