#pragma once
// A session bus of the test's own for tests of programs that talk D-Bus:
// dbus-run-session runs a shell that tells the bus's address and then waits
// for its input to end; closing that input (the object's end) ends the
// shell and with it the bus. Waits are bounded.

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace veltrana::testing {

class SessionBus {
public:
    static std::optional<SessionBus> start() {
        if (::access("/usr/bin/dbus-run-session", X_OK) != 0) return std::nullopt;
        int in[2], out[2];
        // Not inherited by the test's other children (a program under test,
        // a clipboard client): one still holding the input would keep the
        // bus from ending with the object.
        if (::pipe2(in, O_CLOEXEC) != 0) return std::nullopt;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return std::nullopt;
        }
        const pid_t pid = ::fork();
        if (pid < 0) {
            for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
            return std::nullopt;
        }
        if (pid == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            // The bus's own complaints (an fd limit it may not raise) are
            // not the test's.
            const int none = ::open("/dev/null", O_WRONLY);
            if (none >= 0) ::dup2(none, STDERR_FILENO);
            ::close(in[0]);
            ::close(in[1]);
            ::close(out[0]);
            ::close(out[1]);
            ::execl("/usr/bin/dbus-run-session", "dbus-run-session", "--", "/bin/sh", "-c",
                    "printf '%s\\n' \"$DBUS_SESSION_BUS_ADDRESS\"; exec cat >/dev/null", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        SessionBus bus;
        bus.pid_ = pid;
        bus.input_ = in[1];
        std::string line;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0) continue;
            char buffer[256];
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            line.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(out[0]);
        if (line.find('\n') == std::string::npos || line.size() < 2) return std::nullopt;
        bus.address_ = line.substr(0, line.find('\n'));
        return bus;
    }
    SessionBus(SessionBus&& other) noexcept
        : pid_(std::exchange(other.pid_, -1)), input_(std::exchange(other.input_, -1)),
          address_(std::move(other.address_)) {}
    SessionBus& operator=(SessionBus&&) = delete;
    ~SessionBus() {
        if (input_ >= 0) ::close(input_);
        if (pid_ <= 0) return;
        for (int round = 0; round < 200; ++round) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    const std::string& address() const { return address_; }

private:
    SessionBus() = default;
    pid_t pid_ = -1;
    int input_ = -1;
    std::string address_;
};

}  // namespace veltrana::testing
