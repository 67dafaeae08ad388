#pragma once
// A file descriptor that closes itself, and whole-buffer reads and writes
// that go on after interruptions and short transfers: what the download and
// unpack code streams its files through.

#include <cstddef>
#include <string_view>
#include <sys/types.h>

namespace veltrana::settings::jobs::fd {

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd();
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // close() can report a failed write-back; 0 or -1 with errno.
    int close_checked();

private:
    int fd_;
};

// Writes every byte; false with errno set otherwise.
bool write_all(int fd, std::string_view data);

// Reads until `size` bytes or the end; the count, or -1 with errno.
ssize_t read_full(int fd, char* out, std::size_t size);

}  // namespace veltrana::settings::jobs::fd
