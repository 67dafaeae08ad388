#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file/io.hpp"

#include "veltrana-base/file/read.hpp"

#include <cstring>

namespace veltrana::format::file::io {

bool read_prefix(const std::filesystem::path& path, std::span<std::byte> out) {
    // The shared reader opens without blocking and takes regular files only:
    // a FIFO among the dictionaries must not hang the test for the magic.
    auto head = base::file::read_prefix(path, out.size());
    if (!head || head->size() != out.size()) return false;
    std::memcpy(out.data(), head->data(), out.size());
    return true;
}

base::Result<OutFile, FormatError> OutFile::create(const std::filesystem::path& path) {
    int fd;
    do fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return base::err(FormatError::io_errno(errno));
    return OutFile(fd);
}

OutFile::~OutFile() {
    if (fd_ >= 0) ::close(fd_);
}

base::Result<void, FormatError> OutFile::write(std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return base::err(FormatError::io_errno(errno));
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

base::Result<void, FormatError> OutFile::sync_and_close() {
    if (::fsync(fd_) != 0) return base::err(FormatError::io_errno(errno));
    const int fd = fd_;
    fd_ = -1;
    // A failed close after fsync can still mean lost data on network file
    // systems, so it counts as a failed write.
    if (::close(fd) != 0 && errno != EINTR) return base::err(FormatError::io_errno(errno));
    return {};
}

base::Result<void, FormatError> replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) return base::err(FormatError::io_errno(errno));
    // Without syncing the folder a crash could bring back the old entry. The
    // new file is already in place, so a folder that cannot be synced is no
    // failure of this write.
    auto folder = to.parent_path();
    if (folder.empty()) folder = ".";
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return {};
}

int process_id() { return static_cast<int>(::getpid()); }

}  // namespace veltrana::format::file::io
