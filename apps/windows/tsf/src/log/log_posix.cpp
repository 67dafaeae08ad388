// The log file on POSIX systems: one O_APPEND write per line, so that the
// lines of several hosts never mix.
#include "log/log.hpp"

#include "veltrana-base/clock/clock.hpp"

#include <cerrno>
#include <chrono>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veltrana::tsf::log {

namespace fs = std::filesystem;

namespace {

int open_for_append(const fs::path& file) {
    int fd = -1;
    do {
        fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Moves the full file `fd` is open on aside as the day's previous file
// (replacing an older one) when the name still stands for it: another host
// may have moved it already. Returns the descriptor to write to.
int rotate_if_full(int fd, const fs::path& file, const fs::path& previous, std::size_t adding,
                   std::uint64_t max_bytes) {
    struct stat open_file {};
    if (::fstat(fd, &open_file) != 0 || open_file.st_size <= 0) return fd;
    if (static_cast<std::uint64_t>(open_file.st_size) + adding <= max_bytes) return fd;
    struct stat named {};
    if (::stat(file.c_str(), &named) == 0 && named.st_dev == open_file.st_dev && named.st_ino == open_file.st_ino) {
        (void)::rename(file.c_str(), previous.c_str());
    }
    ::close(fd);
    return open_for_append(file);
}

}  // namespace

void append_line(const fs::path& file, const fs::path& previous, std::string_view line, std::uint64_t max_bytes) {
    int fd = open_for_append(file);
    if (fd < 0) return;
    // One write per line: with O_APPEND, lines of several hosts do not mix.
    fd = rotate_if_full(fd, file, previous, line.size(), max_bytes);
    if (fd < 0) return;
    while (!line.empty()) {
        const ssize_t wrote = ::write(fd, line.data(), line.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) break;
        line.remove_prefix(static_cast<std::size_t>(wrote));
    }
    ::close(fd);
}

std::int64_t process_id() { return ::getpid(); }

LocalTime local_now() {
    const auto now = base::clock::wall_now();
    const auto since = now.time_since_epoch();
    const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
    const std::time_t whole = static_cast<std::time_t>(seconds.count());
    std::tm parts{};
    if (::localtime_r(&whole, &parts) == nullptr) return LocalTime{};
    LocalTime time;
    time.year = parts.tm_year + 1900;
    time.month = parts.tm_mon + 1;
    time.day = parts.tm_mday;
    time.hour = parts.tm_hour;
    time.minute = parts.tm_min;
    time.second = parts.tm_sec;
    time.millisecond = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(since - seconds).count());
    return time;
}

bool may_write_user_log() { return ::geteuid() == ::getuid() && ::getegid() == ::getgid(); }

}  // namespace veltrana::tsf::log
