#include "veltrana-base/file/read.hpp"

#include "file/open_regular.hpp"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace veltrana::base::file {

namespace detail {

Descriptor::~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
}

ReadError os_error(const std::filesystem::path& path, int code) {
    ReadError e;
    e.path = path.native();
    e.os_code = code;
    e.os_message = std::system_category().message(code);
    if (code == ENOENT || code == ENOTDIR) e.kind = ReadError::Kind::NotFound;
    else if (code == EACCES || code == EPERM) e.kind = ReadError::Kind::PermissionDenied;
    else if (code == EISDIR || code == ENXIO) e.kind = ReadError::Kind::NotAFile;
    return e;
}

ReadError refusal(const std::filesystem::path& path, ReadError::Kind kind, std::string message) {
    ReadError e;
    e.path = path.native();
    e.kind = kind;
    e.os_message = std::move(message);
    return e;
}

ReadError too_large(const std::filesystem::path& path, std::uint64_t max_bytes) {
    return refusal(path, ReadError::Kind::TooLarge, fmt::format("larger than {} bytes", max_bytes));
}

Result<OpenFile, ReadError> open_regular(const std::filesystem::path& path, std::uint64_t max_bytes) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
    // writer that never comes. O_NOCTTY: a terminal device never becomes ours.
    int fd;
    do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return err(os_error(path, errno));
    OpenFile file{Descriptor{fd}, 0};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return err(os_error(path, errno));
    if (S_ISDIR(st.st_mode)) return err(os_error(path, EISDIR));
    if (!S_ISREG(st.st_mode)) return err(refusal(path, ReadError::Kind::NotAFile, "not a regular file"));
    if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > max_bytes) {
        return err(refusal(path, ReadError::Kind::TooLarge,
                           fmt::format("larger than {} bytes ({} bytes)", max_bytes, st.st_size)));
    }
    file.size = static_cast<std::uint64_t>(st.st_size);
    return file;
}

Result<std::size_t, ReadError> read_some(const OpenFile& file, const std::filesystem::path& path, char* into,
                                         std::size_t room) {
    for (;;) {
        const ssize_t n = ::read(file.fd.get(), into, room);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return err(os_error(path, errno));
    }
}

}  // namespace detail

std::string ReadError::describe() const {
    if (os_code == 0) return fmt::format("cannot read {}: {}", path, os_message);
    return fmt::format("cannot read {}: {} (os error {})", path, os_message, os_code);
}

Result<std::string, ReadError> read_regular(const std::filesystem::path& path, std::size_t max_bytes) {
    auto file = detail::open_regular(path, max_bytes);
    if (!file) return err(std::move(file).error());
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(file->size));
    std::size_t got = 0;
    // The size is checked again while reading: the file may grow in between,
    // and one byte past the bound is enough to know.
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() > max_bytes) break;
            bytes.resize(bytes.size() + std::min<std::size_t>(max_bytes - bytes.size(), 64 * 1024 - 1) + 1);
        }
        auto n = detail::read_some(*file, path, bytes.data() + got, bytes.size() - got);
        if (!n) return err(std::move(n).error());
        if (*n == 0) break;
        got += *n;
    }
    if (got > max_bytes) return err(detail::too_large(path, max_bytes));
    bytes.resize(got);
    return bytes;
}

Result<std::string, ReadError> read_prefix(const std::filesystem::path& path, std::size_t max_bytes) {
    auto file = detail::open_regular(path, std::numeric_limits<std::uint64_t>::max());
    if (!file) return err(std::move(file).error());
    std::string bytes(std::min<std::uint64_t>(max_bytes, file->size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        auto n = detail::read_some(*file, path, bytes.data() + got, bytes.size() - got);
        if (!n) return err(std::move(n).error());
        if (*n == 0) break;
        got += *n;
    }
    bytes.resize(got);
    return bytes;
}

bool is_regular(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace veltrana::base::file
