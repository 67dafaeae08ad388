// Opening and reading on POSIX systems for the whole-file readers.
#include "veltrana-base/file/read.hpp"

#include "file/open_regular.hpp"

#include <cerrno>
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

bool is_regular(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace veltrana::base::file
