#include "enclosing_program.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace veltrana::host_app {

namespace {

namespace fs = std::filesystem;

// A chain of shells deeper than this is no chain a terminal makes.
constexpr int max_steps = 32;
// "/proc/<pid>/stat" is one line; the command name in it is at most 16 bytes.
constexpr std::size_t max_stat_bytes = 4096;

struct ProcessStat {
    std::string command;  // the kernel's short name, the fallback
    int parent = 0;
};

// The kernel's files of a process report no size (the shared file reader
// reads as many bytes as the size says): read until the end, at most `max`.
std::optional<std::string> read_process_file(const fs::path& path, std::size_t max) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    std::string bytes(max, '\0');
    std::size_t got = 0;
    while (got < max) {
        const ssize_t n = ::read(fd, bytes.data() + got, max - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return bytes;
}

// "pid (command) state ppid ...": the command may hold spaces and ')', so it
// ends at the last ')'.
std::optional<ProcessStat> read_stat(int pid) {
    auto text = read_process_file(fs::path("/proc") / std::to_string(pid) / "stat", max_stat_bytes);
    if (!text) return std::nullopt;
    const auto open = text->find('(');
    const auto close = text->rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
    ProcessStat stat;
    stat.command = text->substr(open + 1, close - open - 1);
    // ") S 1234 ..."
    const std::string_view rest = std::string_view(*text).substr(close + 1);
    const auto state = rest.find_first_not_of(' ');
    if (state == std::string_view::npos) return std::nullopt;
    const auto number = rest.find_first_not_of(' ', rest.find(' ', state));
    if (number == std::string_view::npos) return std::nullopt;
    const auto [end, ec] = std::from_chars(rest.data() + number, rest.data() + rest.size(), stat.parent);
    if (ec != std::errc{}) return std::nullopt;
    return stat;
}

// The executable's file name; the command name when the link cannot be read
// (another user's process).
std::string program_of(int pid, const ProcessStat& stat) {
    std::error_code ec;
    const fs::path exe = fs::read_symlink(fs::path("/proc") / std::to_string(pid) / "exe", ec);
    if (!ec && !exe.filename().empty()) return exe.filename().string();
    return stat.command;
}

}  // namespace

bool passes_through(std::string_view program) {
    static constexpr std::array<std::string_view, 22> names = {
        "sh",   "bash", "dash",    "zsh",   "fish",   "ksh",     "mksh",    "tcsh",
        "csh",  "ash",  "busybox", "env",   "sudo",   "su",      "doas",    "setsid",
        "nohup", "nice", "timeout", "script", "login", "veltrana-host",
    };
    return std::find(names.begin(), names.end(), program) != names.end();
}

std::optional<std::string> enclosing_program(int pid) {
    for (int step = 0; step < max_steps; ++step) {
        const auto stat = read_stat(pid);
        if (!stat || stat->parent <= 1) return std::nullopt;
        const int parent = stat->parent;
        const auto parent_stat = read_stat(parent);
        if (!parent_stat) return std::nullopt;
        std::string program = program_of(parent, *parent_stat);
        if (!passes_through(program)) return program;
        pid = parent;
    }
    return std::nullopt;
}

}  // namespace veltrana::host_app
