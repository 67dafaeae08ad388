#pragma once
// A virtual X display for window tests at 96 DPI: Xvfb started on a free
// display number (it reports the number itself, so two runs never collide), waited
// for a bounded time, and stopped with the object. A test without Xvfb
// skips with a clear message.

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace veltrana::testing {

class Xvfb {
public:
    // "WIDTHxHEIGHTxDEPTH"; none when Xvfb is missing or reports no display
    // within `patience`.
    static std::optional<Xvfb> start(std::string screen = "1024x768x24",
                                     std::chrono::milliseconds patience = std::chrono::seconds(20)) {
        const std::string program = "/usr/bin/Xvfb";
        if (::access(program.c_str(), X_OK) != 0) return std::nullopt;
        int fds[2];
        if (::pipe(fds) != 0) return std::nullopt;
        const pid_t pid = ::fork();
        if (pid < 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            return std::nullopt;
        }
        if (pid == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const int none = ::open("/dev/null", O_RDWR);
            if (none >= 0) {
                ::dup2(none, STDOUT_FILENO);
                ::dup2(none, STDERR_FILENO);
            }
            ::execl(program.c_str(), program.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                    "-dpi", "96", "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        const auto until = std::chrono::steady_clock::now() + patience;
        while (number.find('\n') == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            char buffer[16];
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            number.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fds[0]);
        if (number.find('\n') == std::string::npos) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return std::nullopt;
        }
        number.erase(number.find('\n'));
        return Xvfb(pid, ":" + number);
    }

    Xvfb(Xvfb&& other) noexcept : pid_(other.pid_), display_(std::move(other.display_)) { other.pid_ = -1; }
    Xvfb& operator=(Xvfb&& other) noexcept {
        std::swap(pid_, other.pid_);
        std::swap(display_, other.display_);
        return *this;
    }
    Xvfb(const Xvfb&) = delete;
    // Asked to stop, then killed: an Xvfb that takes SIGTERM while it is
    // about to wait for clients may sleep out its ten-minute timeout first,
    // which once held a whole test run that long.
    ~Xvfb() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < deadline) {
            const pid_t done = ::waitpid(pid_, nullptr, WNOHANG);
            if (done == pid_ || (done < 0 && errno != EINTR)) return;
            ::usleep(10'000);
        }
        ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }

    // ":N", for DISPLAY.
    const std::string& display() const { return display_; }

private:
    Xvfb(pid_t pid, std::string display) : pid_(pid), display_(std::move(display)) {}

    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace veltrana::testing
