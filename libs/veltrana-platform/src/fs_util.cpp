#include "veltrana-platform/fs_util.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "veltrana-base/text/utf8.hpp"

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

base::Result<void, IoError> write_and_replace(const fs::path& target, const fs::path& tmp, std::string_view bytes) {
    Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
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

}  // namespace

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

base::Result<void, IoError> write_atomically(const fs::path& target, std::string_view bytes) {
    fs::path tmp = temp_path(target);
    fs::path parent = target.parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) return err(IoError::from_code(ec));
    }
    auto r = write_and_replace(target, tmp, bytes);
    if (!r) ::unlink(tmp.c_str());
    return r;
}

}  // namespace veltrana::platform::fs_util
