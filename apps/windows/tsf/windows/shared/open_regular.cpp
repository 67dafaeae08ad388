// Opening and reading for the whole-file readers inside the DLL, through the
// C runtime's wide-path calls. Windows has no FIFO that a plain open would
// wait on; anything but a regular file is refused all the same.

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "file/open_regular.hpp"

namespace veltrana::base::file {

namespace detail {

Descriptor::~Descriptor() {
    if (fd_ >= 0) ::_close(fd_);
}

Result<OpenFile, ReadError> open_regular(const std::filesystem::path& path, std::uint64_t max_bytes) {
    struct _stat64 named {};
    if (::_wstat64(path.c_str(), &named) != 0) return err(os_error(path, errno));
    if ((named.st_mode & _S_IFDIR) != 0) return err(os_error(path, EISDIR));
    if ((named.st_mode & _S_IFREG) == 0) return err(refusal(path, ReadError::Kind::NotAFile, "not a regular file"));
    const int fd = ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) return err(os_error(path, errno));
    OpenFile file{Descriptor{fd}, 0};
    struct _stat64 st {};
    if (::_fstat64(fd, &st) != 0) return err(os_error(path, errno));
    if ((st.st_mode & _S_IFREG) == 0) return err(refusal(path, ReadError::Kind::NotAFile, "not a regular file"));
    if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > max_bytes) {
        return err(refusal(path, ReadError::Kind::TooLarge,
                           fmt::format("larger than {} bytes ({} bytes)", max_bytes, st.st_size)));
    }
    file.size = static_cast<std::uint64_t>(st.st_size);
    return file;
}

Result<std::size_t, ReadError> read_some(const OpenFile& file, const std::filesystem::path& path, char* into,
                                         std::size_t room) {
    const unsigned chunk = room > (1u << 30) ? (1u << 30) : static_cast<unsigned>(room);
    const int n = ::_read(file.fd.get(), into, chunk);
    if (n < 0) return err(os_error(path, errno));
    return static_cast<std::size_t>(n);
}

}  // namespace detail

bool is_regular(const std::filesystem::path& path) {
    struct _stat64 st {};
    return ::_wstat64(path.c_str(), &st) == 0 && (st.st_mode & _S_IFREG) != 0;
}

}  // namespace veltrana::base::file
