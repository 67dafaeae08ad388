#pragma once
// Whole-file reads of files whose kind the reader knows and whose size it can
// bound: configuration, learning records, text tables. Every such file lies in
// a folder the user (or anyone who can write there) controls, so a named pipe,
// a device or a link to /dev/zero must be refused at once rather than block
// start-up or read until memory is gone.

#include "veltrana-base/result.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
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

// A regular file kept open for reads at given offsets: for a large table
// read at a few places per use, whose bytes then need not stay in this
// process's memory as the pages of a mapping would. Opened as read_regular
// opens a file. A file renamed over the path later is not seen; one
// shortened in place makes reads past its new end fail.
class PositionalReader {
public:
    static Result<PositionalReader, ReadError> open(const std::filesystem::path& path);

    PositionalReader(PositionalReader&& other) noexcept : fd_(other.fd_), size_(other.size_) { other.fd_ = -1; }
    PositionalReader(const PositionalReader&) = delete;
    PositionalReader& operator=(const PositionalReader&) = delete;
    PositionalReader& operator=(PositionalReader&&) = delete;
    ~PositionalReader();

    // Fills `into` with the bytes from `offset` on: false when the file
    // holds fewer, or the system refuses the read.
    bool read_exact(std::uint64_t offset, std::span<char> into) const;
    // The size when it was opened.
    std::uint64_t size() const { return size_; }

private:
    PositionalReader(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

    int fd_;
    std::uint64_t size_;
};

// Whether a regular file lies at the path (links followed), without opening
// it: folder scans use it to pass over pipes, sockets and devices.
bool is_regular(const std::filesystem::path& path);

}  // namespace veltrana::base::file
