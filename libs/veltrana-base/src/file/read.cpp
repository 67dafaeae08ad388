/*
 * Reads a regular file into a string, whole or only its beginning, and builds the errors that
 * opening and reading report. Both readers open through detail::open_regular and then loop over
 * read_some, since one read may return less than asked. Past the bound, read_regular fails while
 * read_prefix just stops.
 */
#include "veltrana-base/file/read.hpp"

#include "file/open_regular.hpp"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <limits>

#include <fmt/format.h>

namespace veltrana::base::file {

namespace detail {

// errno values, as both the system and the C runtime report them.
ReadError os_error(const std::filesystem::path& path, int code) {
    ReadError e;
    e.path = path_text(path);
    e.os_code = code;
    e.os_message = std::generic_category().message(code);
    // A path that runs through a non-directory counts as not found. Codes not listed here keep the
    // kind ReadError starts with.
    if (code == ENOENT || code == ENOTDIR) e.kind = ReadError::Kind::NotFound;
    else if (code == EACCES || code == EPERM) e.kind = ReadError::Kind::PermissionDenied;
    else if (code == EISDIR || code == ENXIO) e.kind = ReadError::Kind::NotAFile;
    return e;
}

ReadError refusal(const std::filesystem::path& path, ReadError::Kind kind, std::string message) {
    ReadError e;
    e.path = path_text(path);
    e.kind = kind;
    e.os_message = std::move(message);
    return e;
}

ReadError too_large(const std::filesystem::path& path, std::uint64_t max_bytes) {
    return refusal(path, ReadError::Kind::TooLarge, fmt::format("larger than {} bytes", max_bytes));
}

}  // namespace detail

std::string ReadError::describe() const {
    // Code 0 means the message is a refusal of our own, with no system error to number.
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
        // Growing before the read keeps the room above zero; a read into no room would return 0
        // and look like the end. With a bound of 1000, a 100-byte file grows to 1001, reads 0 and
        // is cut back to 100. Each step adds at most 64 KiB.
        if (got == bytes.size()) {
            // A full buffer above the bound proves the file too large, and leaving here keeps the
            // subtraction below from wrapping.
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
    // The bound is only a ceiling: 4096 asked of a 100-byte file allocates 100. Bytes appended
    // after opening are not read.
    std::string bytes(std::min<std::uint64_t>(max_bytes, file->size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        auto n = detail::read_some(*file, path, bytes.data() + got, bytes.size() - got);
        if (!n) return err(std::move(n).error());
        if (*n == 0) break;
        got += *n;
    }
    // Drops the zero filling when the file ended early.
    bytes.resize(got);
    return bytes;
}

}  // namespace veltrana::base::file
