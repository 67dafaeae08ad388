#pragma once
// The engine's pipe on Linux: a Unix-domain stream socket in the user's
// private runtime folder. Nothing is sent on it before the socket file, the
// peer's user and the peer's executable have all been checked: anything that
// answers there could otherwise read every key the user types.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pipe/pipe.hpp"

namespace veltrana::tsf::pipe {


// A connected socket descriptor, owned. Every read and write waits with
// poll(2) for at most the time left until the deadline, so a silent or
// stuck engine costs the host at most that long.
class SocketChannel final : public Channel {
public:
    explicit SocketChannel(int fd) : fd_(fd) {}
    ~SocketChannel() override;
    SocketChannel(const SocketChannel&) = delete;
    SocketChannel& operator=(const SocketChannel&) = delete;

    void set_deadline(std::optional<base::clock::SteadyTime> deadline) override { deadline_ = deadline; }
    bool wait_readable(std::chrono::milliseconds wait) override;
    base::Result<std::size_t, platform::IoError> read(std::span<char> buffer) override;
    base::Result<std::size_t, platform::IoError> write(std::span<const char> bytes) override;

    int fd() const { return fd_; }

private:
    // Waits until the socket is ready for `events`; the time-out error once
    // the deadline has passed.
    base::Result<void, platform::IoError> wait(short events);

    int fd_;
    std::optional<base::clock::SteadyTime> deadline_;
};

// What the socket file is judged by, as lstat(2) gives it.
struct SocketFileFacts {
    bool is_socket = false;  // a socket, not a link to one
    std::uint32_t owner = 0;
};
// Whether the socket file may be the user `uid`'s engine.
bool socket_file_acceptable(const SocketFileFacts& facts, std::uint32_t uid);

// Whether two paths name the same file: their canonical forms when both can
// be had, else their lexically normal forms. Letter case counts, as it does
// in the file system.
bool same_executable(const std::filesystem::path& actual, const std::filesystem::path& expected);

// Whether the peer of the connected socket runs as `uid` from the program
// at `expected_server`. A peer whose credentials or executable cannot be
// read fails.
bool check_server_identity(int fd, const std::filesystem::path& expected_server, std::uint32_t uid);

// Connects to the socket at `socket_path` and checks it and its peer; the
// error's text is the one logged.
base::Result<std::unique_ptr<Channel>, std::string> open_socket(const std::filesystem::path& socket_path,
                                                               const std::filesystem::path& expected_server,
                                                               std::uint32_t uid);

}  // namespace veltrana::tsf::pipe
