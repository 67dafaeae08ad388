#pragma once
// The checksum of data files: XXH64, fast enough to check every file of the
// installation at each start (several gigabytes a second), and the digest of
// a whole file read in chunks.

#include "veltrana-base/file/read.hpp"
#include "veltrana-base/result.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace veltrana::base::file {

// XXH64 of bytes fed in pieces: the value is that of one call over all of
// them, however they were cut.
class Digest {
public:
    explicit Digest(std::uint64_t seed = 0);

    void update(std::string_view bytes);
    std::uint64_t value() const;

private:
    void consume_stripe(const char* stripe);

    std::uint64_t seed_;
    std::uint64_t lanes_[4];
    std::uint64_t total_ = 0;
    char pending_[32];
    std::size_t pending_size_ = 0;
};

// XXH64 of the bytes with seed 0.
std::uint64_t digest_of(std::string_view bytes);

struct FileDigest {
    std::uint64_t size = 0;
    std::uint64_t digest = 0;
    friend bool operator==(const FileDigest&, const FileDigest&) = default;
};

// The size and digest of the regular file at `path`, opened as read_regular
// opens it (without blocking, regular files only, at most `max_bytes`). The
// bytes pass through one small buffer with read(), so checking a file that
// is mapped afterwards leaves no more of it resident than the mapping uses.
Result<FileDigest, ReadError> digest_regular(const std::filesystem::path& path, std::uint64_t max_bytes);

}  // namespace veltrana::base::file
