/*
 * Works out which user and login session a local pipe belongs to, where its Unix socket lives, and
 * whether a connected peer runs as the expected user. The socket path joins a name, built from the
 * user's SID and the session number, to a folder that must first pass the type, owner and mode
 * check. The folder named by the environment is tried first, then one under /tmp that carries the
 * uid. Most failures travel as IoError, but the session lookup falls back to 0 and the peer check
 * to false.
 */
#include "veltrana-platform/pipe/identity.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fmt/format.h>

namespace veltrana::platform::pipe::identity {

namespace fs = std::filesystem;
using base::err;

namespace {

// The value /proc/self/sessionid shows for a process outside any session.
constexpr std::uint64_t unset_session = 4294967295u;

// Must run straight after the failing system call, because a later call may overwrite errno.
IoError last_error() { return IoError::from_errno(errno); }

// lstat does not follow a symbolic link, so a link standing in for the folder gives is_folder
// false even when it points at a directory.
base::Result<FolderFacts, IoError> facts_of(const fs::path& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return err(last_error());
    return FolderFacts{S_ISDIR(st.st_mode), static_cast<std::uint32_t>(st.st_uid),
                       static_cast<std::uint32_t>(st.st_mode & 07777)};
}

base::Result<void, IoError> usable(const fs::path& folder, std::uint32_t uid) {
    auto facts = facts_of(folder);
    if (!facts) return err(std::move(facts).error());
    return check_private_folder(folder, *facts, uid);
}

}  // namespace

base::Result<UserSid, IoError> current_user_sid() { return sid_from_uid(static_cast<std::uint32_t>(::geteuid())); }

std::uint32_t current_session_id() {
    int fd = ::open("/proc/self/sessionid", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char buffer[32];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n <= 0) return 0;
    std::uint64_t value = 0;
    ssize_t i = 0;
    for (; i < n && buffer[i] >= '0' && buffer[i] <= '9'; ++i) {
        value = value * 10 + static_cast<std::uint64_t>(buffer[i] - '0');
        // Checked after each digit, so value is at most 4294967295 before the next multiplication
        // and the 64-bit product cannot wrap.
        if (value > unset_session) return 0;
    }
    if (i == 0) return 0;
    for (; i < n; ++i) {
        if (buffer[i] != '\n' && buffer[i] != ' ') return 0;
    }
    if (value == unset_session) return 0;
    return static_cast<std::uint32_t>(value);
}

base::Result<std::string, IoError> pipe_name(const UserSid& sid) {
    return pipe_name_for_session(sid, current_session_id());
}

base::Result<void, IoError> check_private_folder(const fs::path& folder, const FolderFacts& facts, std::uint32_t uid) {
    if (!facts.is_folder) {
        return err(IoError::other(fmt::format("runtime folder {} is not a folder", folder.string())));
    }
    if (facts.owner != uid) {
        return err(IoError::other(
            fmt::format("runtime folder {} belongs to uid {}, not to uid {}", folder.string(), facts.owner, uid)));
    }
    // A mode of 0750 leaves 050 here and is refused; 0700 leaves 0 and passes.
    if (facts.mode & 077) {
        return err(IoError::other(
            fmt::format("runtime folder {} is open to group or others (mode {:04o})", folder.string(), facts.mode)));
    }
    return {};
}

base::Result<fs::path, IoError> runtime_dir_from(std::optional<std::string_view> xdg_runtime_dir,
                                                 const fs::path& fallback) {
    auto uid = static_cast<std::uint32_t>(::geteuid());
    if (xdg_runtime_dir && !xdg_runtime_dir->empty()) {
        fs::path dir(*xdg_runtime_dir);
        // A folder that fails the check is no error at this point; its reason is dropped and the
        // fallback is tried instead.
        if (dir.is_absolute() && usable(dir, uid)) return dir;
    }
    // An existing folder (EEXIST) is accepted only provisionally: the usable call below still has
    // to confirm that it is a real directory, owned by this uid and closed to others.
    if (::mkdir(fallback.c_str(), 0700) == 0) {
        // The umask may have narrowed the mode further than the socket's
        // owner can live with; it can never have widened it.
        if (::chmod(fallback.c_str(), 0700) != 0) return err(last_error());
    } else if (errno != EEXIST) {
        return err(last_error());
    }
    if (auto ok = usable(fallback, uid); !ok) return err(std::move(ok).error());
    return fallback;
}

base::Result<fs::path, IoError> runtime_dir() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    std::optional<std::string_view> value;
    if (xdg) value = xdg;
    return runtime_dir_from(value, fmt::format("/tmp/veltrana-{}", ::geteuid()));
}

base::Result<fs::path, IoError> pipe_socket_path(const UserSid& sid) {
    auto name = pipe_name(sid);
    if (!name) return err(std::move(name).error());
    auto dir = runtime_dir();
    if (!dir) return err(std::move(dir).error());
    fs::path path = *dir / *name;
    // The comparison is >= because the terminating NUL needs a byte too: with a 108-byte sun_path
    // the longest path accepted is 107 bytes.
    if (path.native().size() >= sizeof(sockaddr_un{}.sun_path)) {
        return err(IoError::other(fmt::format("socket path {} is too long for a socket address", path.string())));
    }
    return path;
}

base::Result<void, IoError> protect_socket_file(const fs::path& socket_path) {
    if (::chmod(socket_path.c_str(), 0600) != 0) return err(last_error());
    return {};
}

bool verify_pipe_client(PipeHandle pipe, const UserSid& expected) {
    if (pipe.native < 0 || pipe.native > INT32_MAX) return false;
    ucred cred{};
    socklen_t length = sizeof cred;
    // The kernel supplies these credentials, recorded when the connection was made, so the peer
    // does not get to state its own uid.
    if (::getsockopt(static_cast<int>(pipe.native), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) return false;
    if (length != sizeof cred) return false;
    return sid_from_uid(static_cast<std::uint32_t>(cred.uid)) == expected;
}

}  // namespace veltrana::platform::pipe::identity
