/*
 * Implements socket addresses as text and a TCP stream that owns its descriptor. connect() uses a
 * non-blocking socket to limit the wait, then switches it to blocking, which the transfer methods
 * rely on. After set_timeouts, a read or write that runs out of time fails with ETIMEDOUT.
 * write_all and read_exact either move the whole amount or return an error, and after an error
 * part of the data may already have been moved.
 */
#include "veltrana-clipboard-sync/stream.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "socket_address.hpp"

namespace veltrana::clipboard_sync {

namespace {

// Splits into whole seconds and microseconds: 2500 ms becomes 2 s and 500000 us. Zero gives a zero
// timeval, which the socket options take as no time-out.
timeval to_timeval(std::chrono::milliseconds ms) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
    return tv;
}

Error io_text(std::string text) { return Error::io(platform::IoError::other(std::move(text))); }

// The stream blocks with the time-outs of `set_timeouts`: a call that ends
// with "try again" ran out of time, and is reported so.
Error transfer_error(int code) { return Error::io_errno(code == EAGAIN || code == EWOULDBLOCK ? ETIMEDOUT : code); }

}  // namespace

SocketAddress SocketAddress::v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint16_t port) {
    SocketAddress s;
    s.ip[0] = a;
    s.ip[1] = b;
    s.ip[2] = c;
    s.ip[3] = d;
    s.port = port;
    return s;
}

// Accepts "a.b.c.d:port" and "[v6]:port". For "[::1]:80" the "]:" is found at index 4, which gives
// the host "::1" and the port "80". An IPv6 address without brackets is refused, because its host
// part is then parsed as IPv4.
std::optional<SocketAddress> SocketAddress::parse(std::string_view text) {
    std::string_view host;
    std::string_view port_text;
    SocketAddress out;
    if (text.starts_with('[')) {
        const auto close = text.find("]:");
        if (close == std::string_view::npos) return std::nullopt;
        host = text.substr(1, close - 1);
        port_text = text.substr(close + 2);
        out.v6 = true;
    } else {
        const auto colon = text.rfind(':');
        if (colon == std::string_view::npos) return std::nullopt;
        host = text.substr(0, colon);
        port_text = text.substr(colon + 1);
    }
    // 45 characters is the longest text form of an IPv6 address, and a port has at most five
    // digits.
    if (port_text.empty() || port_text.size() > 5 || host.empty() || host.size() > 45) return std::nullopt;
    unsigned port = 0;
    auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    // The end check refuses trailing characters as in "80x"; the range check refuses five-digit
    // values such as 70000.
    if (ec != std::errc{} || end != port_text.data() + port_text.size() || port > 65535) return std::nullopt;
    out.port = static_cast<std::uint16_t>(port);
    // inet_pton needs a terminating zero, which a string_view does not promise.
    const std::string host_z(host);
    if (inet_pton(out.v6 ? AF_INET6 : AF_INET, host_z.c_str(), out.ip.data()) != 1) return std::nullopt;
    return out;
}

std::string SocketAddress::ip_string() const {
    char buf[INET6_ADDRSTRLEN] = {};
    inet_ntop(v6 ? AF_INET6 : AF_INET, ip.data(), buf, sizeof buf);
    return buf;
}

// The result can be read back by parse(), though scope and flow label are not part of the text.
std::string SocketAddress::to_string() const {
    if (v6) return "[" + ip_string() + "]:" + std::to_string(port);
    return ip_string() + ":" + std::to_string(port);
}

Stream& Stream::operator=(Stream&& other) noexcept {
    // Without this test, assigning a stream to itself would close its own descriptor.
    if (this != &other) {
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void Stream::close() {
    if (fd_ >= 0) ::close(fd_);
    // Resetting to -1 makes a second close() do nothing, rather than close a number the system may
    // have given to another file.
    fd_ = -1;
}

// Ends traffic in both directions but keeps the descriptor, so a thread blocked on it wakes up
// while the number cannot yet be reused.
void Stream::shutdown() {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

// Connects within `timeout`, which covers only the connection itself; later reads and writes need
// set_timeouts.
Result<Stream> Stream::connect(const SocketAddress& to, std::chrono::milliseconds timeout) {
    sockaddr_storage storage{};
    const socklen_t len = detail::to_sockaddr(to, storage);
    Stream s(::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!s.is_open()) return base::err(Error::io_errno(errno));
    if (::connect(s.fd_, reinterpret_cast<const sockaddr*>(&storage), len) != 0) {
        if (errno != EINPROGRESS) return base::err(Error::io_errno(errno));
        pollfd p{s.fd_, POLLOUT, 0};
        int ready = 0;
        do {
            ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
        } while (ready < 0 && errno == EINTR);
        if (ready < 0) return base::err(Error::io_errno(errno));
        if (ready == 0) return base::err(Error::io_errno(ETIMEDOUT));
        // poll reports the socket as ready for a failed attempt too; only SO_ERROR tells whether
        // the connection was made.
        int so_error = 0;
        socklen_t so_len = sizeof so_error;
        ::getsockopt(s.fd_, SOL_SOCKET, SO_ERROR, &so_error, &so_len);
        if (so_error != 0) return base::err(Error::io_errno(so_error));
    }
    const int flags = ::fcntl(s.fd_, F_GETFL);
    ::fcntl(s.fd_, F_SETFL, flags & ~O_NONBLOCK);
    // Sends small writes at once instead of holding them back until earlier data is acknowledged.
    const int one = 1;
    ::setsockopt(s.fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return s;
}

// The limits apply to each single recv or send, not to a whole read_exact or write_all.
Status Stream::set_timeouts(std::chrono::milliseconds read, std::chrono::milliseconds write) {
    const timeval r = to_timeval(read);
    const timeval w = to_timeval(write);
    if (::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &r, sizeof r) != 0 ||
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &w, sizeof w) != 0) {
        return base::err(Error::io_errno(errno));
    }
    return {};
}

Status Stream::write_all(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error; otherwise SIGPIPE would by default end the process.
        const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return base::err(transfer_error(errno));
        }
        if (n == 0) return base::err(io_text("write zero"));
        done += static_cast<std::size_t>(n);
    }
    return {};
}

Status Stream::read_exact(char* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::recv(fd_, out + done, size - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return base::err(transfer_error(errno));
        }
        // Zero means that the peer closed its side before `size` bytes arrived. A `size` of 0
        // never gets here and succeeds without reading.
        if (n == 0) return base::err(io_text("unexpected end of file"));
        done += static_cast<std::size_t>(n);
    }
    return {};
}

std::optional<SocketAddress> Stream::peer_address() const {
    sockaddr_storage storage{};
    socklen_t len = sizeof storage;
    if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&storage), &len) != 0) return std::nullopt;
    return detail::from_sockaddr(storage);
}

}  // namespace veltrana::clipboard_sync
