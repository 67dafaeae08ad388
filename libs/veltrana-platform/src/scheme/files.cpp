#include "scheme/files.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "veltrana-base/text/utf8.hpp"
#include "veltrana-platform/scheme/stamps.hpp"

namespace veltrana::platform::scheme {

namespace files {

using base::err;

base::Result<std::string, IoError> read_utf8(const fs::path& path, std::uintmax_t limit) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return err(IoError::from_errno(errno));
    std::string bytes;
    IoError failure;
    bool failed = false;
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            failure = IoError::from_errno(errno);
            failed = true;
            break;
        }
        if (n == 0) break;
        if (bytes.size() + static_cast<std::size_t>(n) > limit) {
            failure = IoError::other("file is larger than " + std::to_string(limit >> 20) + " MiB");
            failed = true;
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (failed) return err(std::move(failure));
    if (!base::text::is_valid_utf8(bytes)) return err(IoError::other("stream did not contain valid UTF-8"));
    return bytes;
}

std::vector<fs::directory_entry> entries(const fs::path& folder) {
    std::vector<fs::directory_entry> out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return out;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        out.push_back(*it);
    }
    return out;
}

bool is_folder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool is_file(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::optional<std::string> utf8_name(const fs::path& path) {
    std::string name = path.filename().string();
    if (!base::text::is_valid_utf8(name)) return std::nullopt;
    return name;
}

std::optional<std::string> utf8_stem(const fs::path& path) {
    std::string stem = path.stem().string();
    if (!base::text::is_valid_utf8(stem)) return std::nullopt;
    return stem;
}

std::string extension_of(const fs::path& path) {
    std::string ext = path.extension().string();
    return ext.empty() ? ext : ext.substr(1);
}

}  // namespace files

std::optional<FileStamp> stamp_of(const std::filesystem::path& path) {
    std::error_code ec;
    auto modified = std::filesystem::last_write_time(path, ec);
    if (ec) return std::nullopt;
    auto size = std::filesystem::file_size(path, ec);
    if (ec) return std::nullopt;
    return FileStamp{path, modified, size};
}

std::vector<FileStamp> stamps_of(const std::vector<std::filesystem::path>& paths) {
    std::vector<FileStamp> out;
    for (const auto& p : paths) {
        if (auto s = stamp_of(p)) out.push_back(std::move(*s));
    }
    return out;
}

}  // namespace veltrana::platform::scheme
