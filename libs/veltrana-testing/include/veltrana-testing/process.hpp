#pragma once
// Runs a program (no shell) to its end and collects what it writes, for
// tests that check a program's output and exit status.

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace veltrana::testing {

struct ProgramOutput {
    int status = -1;  // the exit code; -1 when it did not exit normally
    std::string text;
};

struct ProgramRun {
    // The program's environment; the test's own when none.
    std::optional<std::vector<std::string>> environment{};
    // The standard error joins the collected output; else it is the test's.
    bool with_errors = false;
    // The standard input reads /dev/null, so no terminal is on any side.
    bool no_input = false;
};

inline ProgramOutput run_program(const std::vector<std::string>& args, const ProgramRun& how = {}) {
    std::vector<std::string> arguments = args;
    std::vector<std::string> environment = how.environment ? *how.environment : std::vector<std::string>{};
    int out[2];
    if (args.empty() || ::pipe(out) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (how.no_input) {
            const int none = ::open("/dev/null", O_RDONLY);
            if (none >= 0) ::dup2(none, STDIN_FILENO);
        }
        ::dup2(out[1], STDOUT_FILENO);
        if (how.with_errors) ::dup2(out[1], STDERR_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<char*> argv;
        for (auto& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (how.environment) {
            std::vector<char*> envp;
            for (auto& e : environment) envp.push_back(e.data());
            envp.push_back(nullptr);
            ::execve(argv[0], argv.data(), envp.data());
        } else {
            ::execv(argv[0], argv.data());
        }
        ::_exit(127);
    }
    ::close(out[1]);
    ProgramOutput result;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        result.text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

}  // namespace veltrana::testing
