// Opening and reading on POSIX systems for the whole-file readers.
#include "veltrana-base/file/read.hpp"

#include "file/open_regular.hpp"

#include <cerrno>
#include <limits>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace veltrana::base::file {

namespace detail {

// A negative value marks a descriptor that was moved from or released, so it is not closed twice.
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
    // Owned from here on, so every return below closes it. The error values read errno before that
    // close can change it.
    OpenFile file{Descriptor{fd}, 0};
    struct stat st {};
    // Asks the open descriptor, not the path, so the file checked is the file read even if the
    // path is replaced meanwhile.
    if (::fstat(fd, &st) != 0) return err(os_error(path, errno));
    if (S_ISDIR(st.st_mode)) return err(os_error(path, EISDIR));
    if (!S_ISREG(st.st_mode)) return err(refusal(path, ReadError::Kind::NotAFile, "not a regular file"));
    // The sign is tested first because a negative size would turn huge in the cast. A file of
    // exactly max_bytes passes.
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

Result<PositionalReader, ReadError> PositionalReader::open(const std::filesystem::path& path) {
    auto file = detail::open_regular(path, std::numeric_limits<std::uint64_t>::max());
    if (!file) return err(std::move(file).error());
    const std::uint64_t size = file->size;
    // Ownership moves to the reader; without release() the descriptor would be closed on return.
    return PositionalReader(file->fd.release(), size);
}

PositionalReader::~PositionalReader() {
    if (fd_ >= 0) ::close(fd_);
}

// Uses pread, which leaves the file position alone. False covers both an error and an early end,
// and the span may then be partly filled: 20 bytes at offset 90 of a 100-byte file copy 10, then
// fail. An empty span succeeds without reading.
bool PositionalReader::read_exact(std::uint64_t offset, std::span<char> into) const {
    std::size_t got = 0;
    while (got < into.size()) {
        // Past this limit the cast to off_t could not hold the offset.
        if (offset + got > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
        const ssize_t n = ::pread(fd_, into.data() + got, into.size() - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// stat follows symbolic links, so a link to a regular file counts. Any failure, such as a missing
// path, gives false.
bool is_regular(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace veltrana::base::file
