/*
 * Lets one settings process per runtime folder own the window and has later ones ask it to come
 * forward. acquire takes a lock file: the holder becomes First, and a process that finds it taken
 * sends a short message over a Unix socket instead. The holder must then call listen, which
 * answers that socket on a thread of its own until the destructor stops it.
 */
#include "veltrana-settings-ui/single_instance.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace veltrana::settings_ui {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view raise_request = "raise\n";

bool socket_address(const fs::path& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    const std::string p = path.string();
    // The terminating zero must fit as well, so a path exactly as long as sun_path is refused.
    if (p.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
    return true;
}

bool send_raise(const fs::path& path) {
    sockaddr_un addr{};
    if (!socket_address(path, addr)) return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // True means the whole message was handed to the socket, not that the window came up.
    // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end the
    // process.
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
              ::send(fd, raise_request.data(), raise_request.size(), MSG_NOSIGNAL) ==
                  static_cast<ssize_t>(raise_request.size());
    ::close(fd);
    return ok;
}

}  // namespace

fs::path runtime_folder() {
    // A relative or empty value is ignored, and a folder per user id under the temporary directory
    // is used.
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir == '/') return fs::path(dir);
    fs::path folder = fs::temp_directory_path() / ("veltrana-" + std::to_string(::getuid()));
    ::mkdir(folder.c_str(), 0700);
    return folder;
}

SingleInstance SingleInstance::acquire(const fs::path& folder) {
    SingleInstance s;
    // A folder that is not ours alone (another user could plant the socket)
    // is no place for the guard: run unguarded instead.
    struct stat st {};
    // lstat does not follow links, so a symlink fails the directory test. Write permission for
    // group or others is refused: 0755 passes, 0775 does not.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 0022) != 0) {
        return s;
    }
    s.socket_path_ = folder / "veltrana-settings.sock";
    s.lock_.emplace(platform::process::InstanceLock::acquire(folder / "veltrana-settings.lock"));
    switch (s.lock_->outcome()) {
        case platform::process::InstanceLock::Outcome::Held: s.outcome_ = Outcome::First; break;
        case platform::process::InstanceLock::Outcome::Taken:
            // AlreadyRunning covers a holder that could not be reached, for instance one that has
            // the lock but does not listen yet.
            s.outcome_ = send_raise(s.socket_path_) ? Outcome::Raised : Outcome::AlreadyRunning;
            break;
        case platform::process::InstanceLock::Outcome::Unavailable: break;
    }
    return s;
}

SingleInstance::SingleInstance(SingleInstance&& o) noexcept
    : outcome_(o.outcome_), lock_(std::move(o.lock_)), listen_fd_(std::exchange(o.listen_fd_, -1)),
      socket_path_(std::move(o.socket_path_)), stop_(o.stop_), listener_(std::move(o.listener_)) {}

SingleInstance::~SingleInstance() {
    stop_->store(true);
    // Joined before the descriptor is closed, so the thread never polls a closed one; this can
    // wait out its current poll. The socket file goes while lock_ still exists, as members are
    // destroyed after this body.
    if (listener_.joinable()) listener_.join();
    if (listen_fd_ >= 0) {
        ::close(listen_fd_);
        ::unlink(socket_path_.c_str());
    }
}

void SingleInstance::listen(std::function<void()> on_raise) {
    if (outcome_ != Outcome::First) return;
    sockaddr_un addr{};
    if (!socket_address(socket_path_, addr)) return;
    // Holding the lock makes a socket file left by a crashed process ours
    // to replace.
    ::unlink(socket_path_.c_str());
    listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) return;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 4) != 0) {
        ::close(listen_fd_);
        // Marks that there is nothing for the destructor to close or unlink.
        listen_fd_ = -1;
        return;
    }
    ::chmod(socket_path_.c_str(), 0600);
    // on_raise runs on this thread, not the caller's, one request at a time.
    listener_ = std::thread([fd = listen_fd_, stop = stop_, on_raise = std::move(on_raise)] {
        while (!stop->load()) {
            pollfd p{fd, POLLIN, 0};
            // Wakes every so often to see whether the window closed.
            if (::poll(&p, 1, 200) <= 0) continue;
            int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            char buf[16] = {};
            pollfd c{client, POLLIN, 0};
            // A silent client holds up the loop for at most half a second, then counts as 0 bytes.
            ssize_t n = ::poll(&c, 1, 500) > 0 ? ::recv(client, buf, sizeof buf, 0) : 0;
            ::close(client);
            // The length must match too: the request has 6 bytes and the buffer 16, so a longer
            // message is not mistaken for it, and a failed recv gives -1.
            if (n == static_cast<ssize_t>(raise_request.size()) &&
                std::string_view(buf, static_cast<std::size_t>(n)) == raise_request) {
                on_raise();
            }
        }
    });
}

}  // namespace veltrana::settings_ui
