#include "pipe/socket_channel.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <system_error>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "launch/launch.hpp"
#include "veltrana-platform/pipe/identity.hpp"

namespace veltrana::tsf::pipe {

namespace fs = std::filesystem;
using platform::IoError;
namespace identity = platform::pipe::identity;

namespace {

// How long a connection waits when the engine's backlog is full, once, as
// a busy pipe instance is waited for before the second and last try.
constexpr int busy_wait_ms = 300;

std::string errno_text(int code) { return IoError::from_errno(code).to_string(); }

// Waits up to `ms` for `fd` to be ready for `events`; false on time-out.
bool wait_ready(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int r = ::poll(&p, 1, ms);
        if (r >= 0) return r > 0;
        if (errno != EINTR) return false;
    }
}

// Connects the non-blocking socket; the system's error text on failure.
base::Result<void, std::string> connect_to(int fd, const fs::path& socket_path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& text = socket_path.native();
    if (text.size() >= sizeof address.sun_path) return base::err(errno_text(ENAMETOOLONG));
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    const auto* any = reinterpret_cast<const sockaddr*>(&address);

    for (int attempt = 0; attempt < 2; ++attempt) {
        int r = ::connect(fd, any, sizeof address);
        while (r != 0 && errno == EINTR) r = ::connect(fd, any, sizeof address);
        if (r == 0) return {};
        if (errno == EINPROGRESS) {
            if (!wait_ready(fd, POLLOUT, busy_wait_ms)) return base::err(errno_text(ETIMEDOUT));
            int error = 0;
            socklen_t length = sizeof error;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return base::err(errno_text(errno));
            if (error != 0) return base::err(errno_text(error));
            return {};
        }
        // Every connection slot of the engine is taken: it may be between
        // two accepts, so one short wait and a second try.
        if (errno == EAGAIN && attempt == 0) {
            ::poll(nullptr, 0, busy_wait_ms);
            continue;
        }
        return base::err(errno_text(errno));
    }
    return base::err(errno_text(EAGAIN));
}

}  // namespace

SocketChannel::~SocketChannel() {
    if (fd_ >= 0) ::close(fd_);
}

base::Result<void, IoError> SocketChannel::wait(short events) {
    for (;;) {
        int timeout = -1;
        if (deadline_) {
            // The real clock: a waiting thread cannot be woken by a clock
            // that only moves when a test says so.
            const auto left = *deadline_ - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) return base::err(IoError::other(std::string(timed_out)));
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
            timeout = ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
        }
        pollfd p{fd_, events, 0};
        const int r = ::poll(&p, 1, timeout);
        if (r < 0) {
            if (errno == EINTR) continue;
            return base::err(IoError::from_errno(errno));
        }
        // Ready, or hung up or failed: the call that follows tells which.
        if (r > 0) return {};
    }
}

bool SocketChannel::wait_readable(std::chrono::milliseconds wait) {
    const auto ms = std::clamp<std::chrono::milliseconds::rep>(wait.count(), 0, INT_MAX);
    // Hung up or failed counts as ready: the read that follows tells which.
    return wait_ready(fd_, POLLIN, static_cast<int>(ms));
}

base::Result<std::size_t, IoError> SocketChannel::read(std::span<char> buffer) {
    if (buffer.empty()) return std::size_t{0};
    for (;;) {
        if (auto ready = wait(POLLIN); !ready) return base::err(std::move(ready).error());
        const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        // The engine went away: the end of the stream, as between frames.
        if (errno == EPIPE || errno == ECONNRESET) return std::size_t{0};
        return base::err(IoError::from_errno(errno));
    }
}

base::Result<std::size_t, IoError> SocketChannel::write(std::span<const char> bytes) {
    if (bytes.empty()) return std::size_t{0};
    for (;;) {
        if (auto ready = wait(POLLOUT); !ready) return base::err(std::move(ready).error());
        // MSG_NOSIGNAL: a closed engine must be an error here, not a signal
        // that ends the program the user types into.
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        return base::err(IoError::from_errno(errno));
    }
}

bool socket_file_acceptable(const SocketFileFacts& facts, std::uint32_t uid) {
    return facts.is_socket && facts.owner == uid;
}

bool same_executable(const fs::path& actual, const fs::path& expected) {
    std::error_code actual_error;
    std::error_code expected_error;
    const fs::path a = fs::canonical(actual, actual_error);
    const fs::path b = fs::canonical(expected, expected_error);
    if (!actual_error && !expected_error) return a == b;
    return !actual.empty() && actual.lexically_normal() == expected.lexically_normal();
}

bool check_server_identity(int fd, const fs::path& expected_server, std::uint32_t uid) {
    ucred cred{};
    socklen_t length = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred) return false;
    if (static_cast<std::uint32_t>(cred.uid) != uid || cred.pid <= 0) return false;
    std::error_code error;
    const fs::path exe = fs::read_symlink(fs::path("/proc") / std::to_string(cred.pid) / "exe", error);
    if (error || exe.empty()) return false;
    return same_executable(exe, expected_server);
}

base::Result<std::unique_ptr<Channel>, std::string> open_socket(const fs::path& socket_path,
                                                               const fs::path& expected_server, std::uint32_t uid) {
    struct stat st {};
    if (::lstat(socket_path.c_str(), &st) != 0) return base::err(errno_text(errno));
    if (!socket_file_acceptable({S_ISSOCK(st.st_mode), static_cast<std::uint32_t>(st.st_uid)}, uid)) {
        return base::err(std::string(foreign_server));
    }

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return base::err(errno_text(errno));
    auto channel = std::make_unique<SocketChannel>(fd);
    if (auto connected = connect_to(fd, socket_path); !connected) return base::err(std::move(connected).error());
    if (!check_server_identity(fd, expected_server, uid)) return base::err(std::string(foreign_server));
    return std::unique_ptr<Channel>(std::move(channel));
}

namespace {

base::Result<std::unique_ptr<Channel>, std::string> open_verified(const std::optional<fs::path>& expected_server) {
    auto sid = identity::current_user_sid();
    if (!sid) return base::err(sid.error().to_string());
    if (!expected_server) return base::err(std::string(server_not_located));
    const auto uid = identity::uid_of_sid(*sid);
    if (!uid) return base::err(std::string(foreign_server));
    auto socket_path = identity::pipe_socket_path(*sid);
    if (!socket_path) return base::err(socket_path.error().to_string());
    return open_socket(*socket_path, *expected_server, *uid);
}

}  // namespace

base::Result<std::unique_ptr<Channel>, std::string> open_pipe() { return open_verified(launch::server_path()); }

base::Result<std::unique_ptr<Channel>, std::string> open_pipe(const fs::path& expected_server) {
    return open_verified(expected_server);
}

}  // namespace veltrana::tsf::pipe
