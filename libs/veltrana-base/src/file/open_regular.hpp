#pragma once
// The opening rule the whole-file readers share: without blocking, regular
// files only, and the size bounded before a byte is read.

#include "veltrana-base/file/read.hpp"

#include <cstdint>
#include <filesystem>
#include <string>

namespace veltrana::base::file::detail {

// Closes on every path out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&&) = delete;
    ~Descriptor();
    int get() const { return fd_; }
    // The descriptor, now the caller's to close.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

struct OpenFile {
    Descriptor fd;
    // The size when it was opened; the readers still stop at the bound when
    // the file grows afterwards.
    std::uint64_t size = 0;
};

// The path as the error shows it, in UTF-8 on every system.
inline std::string path_text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

ReadError os_error(const std::filesystem::path& path, int code);
ReadError refusal(const std::filesystem::path& path, ReadError::Kind kind, std::string message);
ReadError too_large(const std::filesystem::path& path, std::uint64_t max_bytes);

// The file at `path` opened for reading: NotFound, PermissionDenied and
// Other from the system, NotAFile for anything but a regular file (a
// folder, a FIFO, a device), TooLarge past `max_bytes`.
Result<OpenFile, ReadError> open_regular(const std::filesystem::path& path, std::uint64_t max_bytes);

// One read(), retried when interrupted; the byte count, 0 at the end.
Result<std::size_t, ReadError> read_some(const OpenFile& file, const std::filesystem::path& path, char* into,
                                         std::size_t room);

}  // namespace veltrana::base::file::detail
