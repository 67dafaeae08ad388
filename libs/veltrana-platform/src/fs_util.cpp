#include "veltrana-platform/fs_util.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "veltrana-base/file/read.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <charconv>

namespace veltrana::platform::fs_util {

namespace fs = std::filesystem;
using base::err;

namespace {

// Closes on every path out, including the failures.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { close(); }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

IoError last_error() { return IoError::from_errno(errno); }

base::Result<void, IoError> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return err(last_error());
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

base::Result<void, IoError> write_and_link_new(const fs::path& target, const fs::path& tmp, std::string_view bytes,
                                               Flush flush) {
    Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!fd.valid()) return err(last_error());
    if (auto w = write_all(fd.get(), bytes); !w) return w;
    if (flush == Flush::Wait && ::fsync(fd.get()) != 0) return err(last_error());
    // RENAME_NOREPLACE refuses an existing name where rename() would
    // replace it; where the file system lacks it, link() does the same.
    if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return {};
    if (errno != EINVAL && errno != ENOSYS) return err(last_error());
    if (::link(tmp.c_str(), target.c_str()) != 0) return err(last_error());
    fd.close();
    return {};
}

base::Result<void, IoError> write_and_replace(const fs::path& target, const fs::path& tmp, std::string_view bytes) {
    Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!fd.valid()) return err(last_error());
    // A file the user made private stays private once replaced: the new
    // file would otherwise get the default mode, and .env holds a secret.
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) && ::fchmod(fd.get(), old.st_mode & 07777) != 0) {
        return err(last_error());
    }
    if (auto w = write_all(fd.get(), bytes); !w) return w;
    if (::fsync(fd.get()) != 0) return err(last_error());
    if (::rename(tmp.c_str(), target.c_str()) != 0) return err(last_error());
    // The data was on the disk before the rename, and the target is replaced
    // now: a failing close changes neither, so it is not reported.
    fd.close();
    return {};
}

// The system's own bound on the links one path may pass through.
constexpr int max_link_hops = 40;

IoError read_error(const base::file::ReadError& e) {
    if (e.os_code != 0) return IoError::from_errno(e.os_code);
    return IoError::other(e.describe());
}

}  // namespace

std::optional<std::uint64_t> temp_path_owner(const fs::path& path) {
    const std::string name = path.filename().string();
    constexpr std::string_view mark = ".tmp-";
    const std::size_t at = name.rfind(mark);
    // "." + a name of at least one byte + ".tmp-" + digits.
    if (name.size() < 2 || name.front() != '.' || at == std::string::npos || at < 2) return std::nullopt;
    const std::string_view digits = std::string_view(name).substr(at + mark.size());
    if (digits.empty() || digits.size() > 10) return std::nullopt;
    std::uint64_t pid = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return pid;
}

base::Result<void, IoError> create_private_dirs(const fs::path& dir) {
    if (dir.empty()) return {};
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return {};
    if (dir.has_parent_path() && dir.parent_path() != dir) {
        if (auto up = create_private_dirs(dir.parent_path()); !up) return up;
    }
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return err(last_error());
    if (!fs::is_directory(dir, ec)) return err(IoError::from_errno(ENOTDIR));
    return {};
}

base::Result<std::optional<std::string>, IoError> read_bounded(const fs::path& path, std::size_t max_bytes) {
    auto bytes = base::file::read_regular(path, max_bytes);
    if (!bytes) {
        if (bytes.error().is_not_found()) return std::optional<std::string>();
        return err(read_error(bytes.error()));
    }
    return std::optional<std::string>(std::move(*bytes));
}

fs::path write_target(const fs::path& target) {
    fs::path at = target;
    for (int hop = 0; hop < max_link_hops; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(at, ec))) return at;
        const fs::path next = fs::read_symlink(at, ec);
        if (ec) return at;
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return target;
}

fs::path temp_path(const fs::path& target) {
    fs::path name = target.filename();
    bool has_name = !name.empty() && name != "." && name != "..";
    std::string text = has_name ? base::text::from_utf8_lossy(name.native()) : std::string();
    std::string tmp_name = "." + text + ".tmp-" + std::to_string(::getpid());
    if (!has_name) return target / tmp_name;
    fs::path out = target;
    out.replace_filename(tmp_name);
    return out;
}

base::Result<std::optional<std::string>, IoError> read_optional(const fs::path& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        IoError e = last_error();
        if (e.is_not_found()) return std::optional<std::string>();
        return err(std::move(e));
    }
    std::string bytes;
    struct stat st {};
    if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    }
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return err(last_error());
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    if (base::text::is_valid_utf8(bytes)) return std::optional<std::string>(std::move(bytes));
    return std::optional<std::string>(base::text::from_utf8_lossy(bytes));
}

base::Result<void, IoError> write_atomically(const fs::path& link_or_target, std::string_view bytes) {
    // The temporary file goes beside the file that is replaced, so that the
    // rename stays within its file system and the link is left in place.
    const fs::path target = write_target(link_or_target);
    // Only a plain file is replaced: a pipe, a device or a folder in its
    // place is not ours to write over (and a device's folder not ours to
    // write in).
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return err(IoError::other(target.string() + " is not a regular file"));
    }
    fs::path tmp = temp_path(target);
    if (auto made = create_private_dirs(target.parent_path()); !made) return made;
    auto r = write_and_replace(target, tmp, bytes);
    if (!r) ::unlink(tmp.c_str());
    return r;
}

base::Result<void, IoError> write_new_atomically(const fs::path& target, std::string_view bytes, Flush flush) {
    fs::path tmp = temp_path(target);
    if (auto made = create_private_dirs(target.parent_path()); !made) return made;
    auto r = write_and_link_new(target, tmp, bytes, flush);
    ::unlink(tmp.c_str());
    return r;
}

}  // namespace veltrana::platform::fs_util
