#pragma once
// Whole-file reads of files whose kind the reader knows and whose size it can
// bound: configuration, learning records, text tables. Every such file lies in
// a folder the user (or anyone who can write there) controls, so a named pipe,
// a device or a link to /dev/zero must be refused at once rather than block
// start-up or read until memory is gone.

#include "veltrana-base/result.hpp"

#include <cstddef>
#include <filesystem>
#include <string>

namespace veltrana::base::file {

struct ReadError {
    enum class Kind { NotFound, PermissionDenied, NotAFile, TooLarge, Other };

    Kind kind = Kind::Other;
    std::string path;
    // The operating system's words, or ours for a refusal of our own.
    std::string os_message;
    // errno; 0 when the refusal is ours (not a file, too large).
    int os_code = 0;

    bool is_not_found() const { return kind == Kind::NotFound; }
    // "cannot read /x/config.toml: not a regular file"
    std::string describe() const;
};

// The bytes of the regular file at `path`, at most `max_bytes` of them. The
// file is opened without blocking and checked to be a regular file before a
// byte is read; a file longer than `max_bytes` (also one that grows while it
// is read) is refused whole as TooLarge. Nothing is changed in the bytes.
Result<std::string, ReadError> read_regular(const std::filesystem::path& path, std::size_t max_bytes);

// The first bytes of the regular file at `path`, at most `max_bytes` of them
// (fewer only when the file is shorter), opened as read_regular opens it. A
// longer file is cut, not refused: for a look at a file's header.
Result<std::string, ReadError> read_prefix(const std::filesystem::path& path, std::size_t max_bytes);

// Whether a regular file lies at the path (links followed), without opening
// it: folder scans use it to pass over pipes, sockets and devices.
bool is_regular(const std::filesystem::path& path);

}  // namespace veltrana::base::file
