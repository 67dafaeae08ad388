#pragma once
// The engine's pipe on Windows: the per-user, per-session named pipe. Nothing
// is sent on it before its owner has been found to be this user and its
// server process to run the engine beside the DLL: anything that answers
// there could otherwise read every key the user types.

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pipe/pipe.hpp"

namespace veltrana::tsf::win {

// An open pipe handle, owned, opened for overlapped I/O. Every read and write
// waits at most until the deadline; one that runs past it is cancelled and
// fails with the pipe layer's time-out text.
class NamedPipeChannel final : public pipe::Channel {
public:
    explicit NamedPipeChannel(HANDLE pipe);
    ~NamedPipeChannel() override;
    NamedPipeChannel(const NamedPipeChannel&) = delete;
    NamedPipeChannel& operator=(const NamedPipeChannel&) = delete;

    void set_deadline(std::optional<base::clock::SteadyTime> deadline) override { deadline_ = deadline; }
    bool wait_readable(std::chrono::milliseconds wait) override;
    base::Result<std::size_t, platform::IoError> read(std::span<char> buffer) override;
    base::Result<std::size_t, platform::IoError> write(std::span<const char> bytes) override;

private:
    HANDLE pipe_;
    HANDLE event_;
    std::optional<base::clock::SteadyTime> deadline_;
};

// "\\.\pipe\veltrana-<SID>-<session>" of this process's user and session.
base::Result<std::wstring, std::string> own_pipe_name();

// The binary SID of this process's user.
base::Result<std::vector<std::uint8_t>, std::string> own_user_sid();

// Connects to `pipe_name` and checks that the pipe belongs to this user and
// that its server runs `expected_server`; the error's text is the one logged.
base::Result<std::unique_ptr<pipe::Channel>, std::string> open_named_pipe(const std::wstring& pipe_name,
                                                                         const std::filesystem::path& expected_server);

}  // namespace veltrana::tsf::win
