#pragma once
// The pipe as a Unix-domain stream socket in the user's runtime folder.

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include <sys/types.h>

#include "ipc/listener.hpp"

namespace veltrana::server::ipc::pipe {

// The text of the failure when a live engine already holds the socket.
inline constexpr std::string_view pipe_taken =
    "named pipe already exists (another veltrana-server, or another process holding the name), exiting";

class UnixListener final : public Listener {
public:
    // Binds and listens at `path` with mode 0600. The socket appears at the
    // path only once it is protected and listening, and never replaces a
    // live one: a socket that accepts connections means another engine runs
    // (an error with the text pipe_taken), a socket that refuses them was left by
    // a dead engine and is removed; anything else at the path is left alone
    // and is an error.
    static base::Result<std::unique_ptr<UnixListener>, platform::IoError> bind(const std::filesystem::path& path);
    ~UnixListener() override;

    base::Result<std::unique_ptr<Connection>, AcceptFailure> accept() override;
    void close() override;
    const std::string& name() const override { return name_; }

private:
    UnixListener(int fd, std::filesystem::path path, dev_t dev, ino_t ino);
    int fd_;
    std::filesystem::path path_;
    std::string name_;
    dev_t dev_;
    ino_t ino_;
    std::atomic<bool> closed_{false};
};

// <runtime dir>/veltrana, the name older text services connect to.
base::Result<std::filesystem::path, platform::IoError> legacy_socket_path();

}  // namespace veltrana::server::ipc::pipe
