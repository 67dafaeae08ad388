#pragma once
// The few file operations the container needs beyond mapping, kept apart so
// that the container code holds no system types.

#include <cstddef>
#include <filesystem>
#include <span>

#include "veltrana-base/result.hpp"
#include "veltrana-format/file/error.hpp"

namespace veltrana::format::file::io {

// Reads exactly out.size() bytes from the start of the file; false when it
// cannot be opened or read or is shorter.
bool read_prefix(const std::filesystem::path& path, std::span<std::byte> out);

// A file created (or truncated) for writing; closed when dropped.
class OutFile {
public:
    static base::Result<OutFile, FormatError> create(const std::filesystem::path& path);
    OutFile(OutFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    OutFile& operator=(OutFile&&) = delete;
    ~OutFile();

    base::Result<void, FormatError> write(std::span<const std::byte> bytes);
    // Forces the contents to disk and closes the file.
    base::Result<void, FormatError> sync_and_close();

private:
    explicit OutFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Renames `from` over `to` and makes the rename itself durable.
base::Result<void, FormatError> replace(const std::filesystem::path& from, const std::filesystem::path& to);

int process_id();

}  // namespace veltrana::format::file::io
