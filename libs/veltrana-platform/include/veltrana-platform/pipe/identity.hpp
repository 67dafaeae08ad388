#pragma once
// Who may talk to the engine over its pipe: the pipe's per-user, per-session
// name, the protection it is created with, and the check that a connected
// client runs as the same user.
//
// On Windows the SID is the binary SID of the process token's user, the pipe
// is \\.\pipe\veltrana-<SID text>-<session id> created with
// pipe_security_descriptor(), and verify_pipe_client impersonates the client,
// opens the thread token as self, reverts at once (a failed revert ends the
// process: it never goes on as the client) and compares the token user's SID
// bytes with the expected ones.
//
// On Linux the user is the Unix uid, held as the SID S-1-22-1-<uid> (the
// identifier authority 22 that Samba gives to Unix users), the session is the
// kernel's audit session, and the pipe is a Unix-domain stream socket named
// veltrana-<SID text>-<session id> in a folder only the user can enter; the
// client check compares the peer credentials of the socket with our uid.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltrana-base/result.hpp"
#include "veltrana-platform/io_error.hpp"

namespace veltrana::platform::pipe::identity {

// A user's binary SID; two SIDs are the same user when their bytes are equal.
struct UserSid {
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const UserSid&, const UserSid&) = default;
};

// The server end of a connected pipe: a file descriptor on Linux, a HANDLE on
// Windows.
struct PipeHandle {
    std::intptr_t native = -1;
    static PipeHandle from_fd(int fd) { return PipeHandle{fd}; }
};

// The SID of the running process's user.
base::Result<UserSid, IoError> current_user_sid();
// S-1-22-1-<uid>, the SID of a Unix user.
UserSid sid_from_uid(std::uint32_t uid);
// The uid of a SID made by sid_from_uid; none for any other SID.
std::optional<std::uint32_t> uid_of_sid(const UserSid& sid);

// "S-1-22-1-1000": revision, identifier authority and sub-authorities in
// decimal. An ill-formed SID is an error.
base::Result<std::string, IoError> sid_to_string(const UserSid& sid);

// The session of the running process: the decimal number in
// /proc/self/sessionid, or 0 when it cannot be read or is unset (4294967295).
std::uint32_t current_session_id();

// "veltrana-" + SID text + "-" + session id (on Windows preceded by
// "\\.\pipe\").
base::Result<std::string, IoError> pipe_name(const UserSid& sid);
// pipe_name for a given session id; the name holds no spaces or braces.
base::Result<std::string, IoError> pipe_name_for_session(const UserSid& sid, std::uint32_t session_id);

// The SDDL text each pipe instance is created with on Windows: the user owns
// it with full access, application packages (AC and S-1-15-2-2) may read and
// write data, and a low mandatory label lets low-integrity processes open it.
base::Result<std::string, IoError> pipe_security_descriptor(const UserSid& sid);

// The folder that holds the pipe's socket: $XDG_RUNTIME_DIR when it is an
// absolute path to a folder of ours that group and others cannot enter, else
// /tmp/veltrana-<uid>, created with mode 0700. A /tmp folder that is not a
// real folder of ours with mode 0700 or narrower is refused, since another
// user could then reach or replace the socket.
base::Result<std::filesystem::path, IoError> runtime_dir();

// What runtime_dir judges a folder by, as lstat(2) gives it.
struct FolderFacts {
    bool is_folder = false;   // a folder, not a link to one
    std::uint32_t owner = 0;  // the owner's uid
    std::uint32_t mode = 0;   // the permission bits
};
// Whether a folder may hold the socket for the user `uid`; the error tells
// why not.
base::Result<void, IoError> check_private_folder(const std::filesystem::path& folder, const FolderFacts& facts,
                                                 std::uint32_t uid);
// runtime_dir with the environment's value and the fallback folder given, so
// that both rules can be tried on temporary folders.
base::Result<std::filesystem::path, IoError> runtime_dir_from(std::optional<std::string_view> xdg_runtime_dir,
                                                              const std::filesystem::path& fallback);

// The socket's path: pipe_name in runtime_dir. Refused when it is longer than
// a socket address can hold.
base::Result<std::filesystem::path, IoError> pipe_socket_path(const UserSid& sid);

// Gives a freshly bound socket file mode 0600.
base::Result<void, IoError> protect_socket_file(const std::filesystem::path& socket_path);

// True only when the peer of the connected pipe is proven to run as the user
// `expected`; every failure and every other user gives false.
bool verify_pipe_client(PipeHandle pipe, const UserSid& expected);

}  // namespace veltrana::platform::pipe::identity
