#include "ipc/unix_listener.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace veltrana::server::ipc::pipe {

namespace fs = std::filesystem;
namespace identity = platform::pipe::identity;
using base::err;
using platform::IoError;

namespace {

class UnixConnection final : public Connection {
public:
    UnixConnection(int fd, std::uint32_t pid) : fd_(fd), pid_(pid), stream_(fd) {}
    ~UnixConnection() override { ::close(fd_); }
    platform::pipe::ByteStream& stream() override { return stream_; }
    identity::PipeHandle handle() const override { return identity::PipeHandle::from_fd(fd_); }
    std::uint32_t peer_pid() const override { return pid_; }
    // The descriptor stays open until the connection goes, so the client
    // thread never reads a descriptor that has been reused.
    void cut() override { ::shutdown(fd_, SHUT_RDWR); }

private:
    int fd_;
    std::uint32_t pid_;
    platform::pipe::FdStream stream_;
};

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    int release() { return std::exchange(fd, -1); }
};

base::Result<sockaddr_un, IoError> address_of(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.native().size() >= sizeof address.sun_path) {
        return err(IoError::other("socket path " + path.string() + " is too long for a socket address"));
    }
    std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
    return address;
}

// Whether something accepts connections at `path`: a live engine. A refused
// connection is a socket nobody listens on any more.
base::Result<bool, IoError> someone_listens(const fs::path& path) {
    auto address = address_of(path);
    if (!address) return err(std::move(address).error());
    Fd probe{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    if (probe.fd < 0) return err(IoError::from_errno(errno));
    if (::connect(probe.fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) return true;
    const int code = errno;
    if (code == ECONNREFUSED) return false;
    // EAGAIN: a full backlog is still a listener.
    if (code == EAGAIN) return true;
    return err(IoError::from_errno(code));
}

bool is_lasting(int code) {
    switch (code) {
        case EBADF:
        case EINVAL:
        case ENOTSOCK:
        case EOPNOTSUPP:
        case EFAULT:
            return true;
        default:
            return false;
    }
}

}  // namespace

base::Result<std::unique_ptr<UnixListener>, IoError> UnixListener::bind(const fs::path& path) {
    // Bound and protected under a private name first, then linked into
    // place: link() never replaces what is there, so the socket is never
    // reachable before it is 0600 and never takes over a live one.
    // Short, so that it fits a socket address wherever the final name does.
    static std::atomic<unsigned> serial{0};
    const fs::path staging =
        path.parent_path() / ("." + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1)));
    auto address = address_of(staging);
    if (!address) return err(std::move(address).error());
    if (auto final_address = address_of(path); !final_address) return err(std::move(final_address).error());

    Fd fd{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    if (fd.fd < 0) return err(IoError::from_errno(errno));
    ::unlink(staging.c_str());
    if (::bind(fd.fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        return err(IoError::from_errno(errno));
    }
    struct Unlink {
        const fs::path& p;
        ~Unlink() { ::unlink(p.c_str()); }
    } drop_staging{staging};
    if (auto protect = identity::protect_socket_file(staging); !protect) return err(std::move(protect).error());
    if (::listen(fd.fd, SOMAXCONN) != 0) return err(IoError::from_errno(errno));

    for (int attempt = 0;; ++attempt) {
        if (::link(staging.c_str(), path.c_str()) == 0) break;
        const int code = errno;
        if (code != EEXIST || attempt > 0) return err(IoError::from_errno(code));
        struct stat existing{};
        if (::lstat(path.c_str(), &existing) != 0) continue;  // gone meanwhile
        if (!S_ISSOCK(existing.st_mode)) {
            return err(IoError::other(path.string() + " exists and is not a socket; leaving it alone"));
        }
        auto live = someone_listens(path);
        if (!live) return err(std::move(live).error());
        if (*live) {
            return err(IoError::other(std::string(pipe_taken)));
        }
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) return err(IoError::from_errno(errno));
    }
    struct stat mine{};
    if (::lstat(path.c_str(), &mine) != 0) return err(IoError::from_errno(errno));
    return std::unique_ptr<UnixListener>(new UnixListener(fd.release(), path, mine.st_dev, mine.st_ino));
}

UnixListener::UnixListener(int fd, fs::path path, dev_t dev, ino_t ino)
    : fd_(fd), path_(std::move(path)), name_(path_.string()), dev_(dev), ino_(ino) {}

UnixListener::~UnixListener() {
    // Only our own socket file goes: a later engine may have replaced it.
    struct stat now{};
    if (::lstat(path_.c_str(), &now) == 0 && now.st_dev == dev_ && now.st_ino == ino_) ::unlink(path_.c_str());
    ::close(fd_);
}

base::Result<std::unique_ptr<Connection>, AcceptFailure> UnixListener::accept() {
    for (;;) {
        if (closed_.load()) return err(AcceptFailure{AcceptFailure::Kind::Closed, IoError::other("listener closed")});
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            const int code = errno;
            if (code == EINTR) continue;
            if (closed_.load()) {
                return err(AcceptFailure{AcceptFailure::Kind::Closed, IoError::other("listener closed")});
            }
            return err(AcceptFailure{is_lasting(code) ? AcceptFailure::Kind::Lasting : AcceptFailure::Kind::Transient,
                                     IoError::from_errno(code)});
        }
        ucred cred{};
        socklen_t length = sizeof cred;
        std::uint32_t pid = 0;
        if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && length == sizeof cred && cred.pid > 0) {
            pid = static_cast<std::uint32_t>(cred.pid);
        }
        return std::unique_ptr<Connection>(new UnixConnection(client, pid));
    }
}

void UnixListener::close() {
    closed_.store(true);
    // Wakes a thread blocked in accept(); the descriptor itself stays open
    // until the listener goes, so it cannot be reused under that thread.
    ::shutdown(fd_, SHUT_RDWR);
}

base::Result<fs::path, IoError> legacy_socket_path() {
    auto dir = identity::runtime_dir();
    if (!dir) return err(std::move(dir).error());
    fs::path path = *dir / "veltrana";
    if (auto address = address_of(path); !address) return err(std::move(address).error());
    return path;
}

}  // namespace veltrana::server::ipc::pipe
