#pragma once
// A small X desktop for the clipboard tests: a virtual display, xclip as the
// other side of the clipboard (started with a known process id), and a
// window that stands for the application the user was typing into.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "veltrana-testing/xvfb.hpp"

namespace veltrana::clipboard_app::testing {

inline constexpr const char* xclip = "/usr/bin/xclip";

// Waits for `done` up to `patience`, looking every 20 ms.
inline bool eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds patience = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// A child process: arguments, standard input from a file (or /dev/null),
// standard output to a file (or /dev/null), extra environment.
class Child {
public:
    static Child start(const std::vector<std::string>& args, const std::string& input = "/dev/null",
                       const std::string& output = "/dev/null", const std::vector<std::string>& env = {}) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int in = ::open(input.c_str(), O_RDONLY);
            const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (in >= 0) ::dup2(in, STDIN_FILENO);
            const int none = ::open("/dev/null", O_WRONLY);
            if (out >= 0) ::dup2(out, STDOUT_FILENO);
            if (none >= 0) ::dup2(none, STDERR_FILENO);
            for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> argv;
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return Child(pid);
    }
    Child(Child&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
    Child(const Child&) = delete;
    ~Child() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }
    // The exit status once it ended within `patience`; none otherwise.
    std::optional<int> wait(std::chrono::milliseconds patience = std::chrono::seconds(10)) {
        std::optional<int> code;
        eventually(
            [&] {
                int status = 0;
                if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
                pid_ = -1;
                code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return true;
            },
            patience);
        return code;
    }
    void terminate() {
        if (pid_ > 0) ::kill(pid_, SIGTERM);
    }

private:
    explicit Child(pid_t pid) : pid_(pid) {}
    pid_t pid_ = -1;
};

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
inline void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// xclip owning the CLIPBOARD with a file's bytes as `target`; it stays in
// the foreground until another client takes the selection.
inline Child xclip_set(const std::string& display, const std::string& file, const std::string& target) {
    return Child::start({xclip, "-display", display, "-selection", "clipboard", "-quiet", "-t", target, "-i", file});
}

// What xclip reads from the CLIPBOARD as `target`.
inline std::string xclip_get(const std::string& display, const std::string& target, const std::string& scratch) {
    const std::string out = scratch + "/xclip-out";
    Child reader =
        Child::start({xclip, "-display", display, "-selection", "clipboard", "-o", "-t", target}, "/dev/null", out);
    if (!reader.wait()) return "(xclip did not end)";
    return read_file(out);
}

}  // namespace veltrana::clipboard_app::testing
