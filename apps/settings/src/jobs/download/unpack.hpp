#pragma once
// Compressed containers (".vtz": a container file as one gzip stream),
// unpacked into place: the data is streamed into a working file beside the
// target, proven to open as a container of the expected kind, and only then
// renamed over the target, so that readers never see a half-written
// dictionary and a wrong download leaves the old file as it was.

#include <cstdint>
#include <filesystem>

#include "veltrana-base/result.hpp"
#include "veltrana-format/file/error.hpp"
#include "veltrana-format/file/metadata.hpp"

namespace veltrana::settings::container {

// The most unpacked data accepted: 1 GiB.
inline constexpr std::uint64_t max_unpacked_bytes = std::uint64_t{1} << 30;

// The working file of an unpack onto `target`: its extension replaced by
// "vt.part" (words.vt → words.vt.part).
std::filesystem::path working_path(const std::filesystem::path& target);

// The metadata of the unpacked container, or why not: the I/O error, not a
// gzip file (nothing written), more than `limit` bytes unpacked, or what
// opening the result as a container of `expected` found.
base::Result<format::file::Metadata, format::file::FormatError> unpack_compressed(
    const std::filesystem::path& source, const std::filesystem::path& target, format::file::DataKind expected,
    std::uint64_t limit = max_unpacked_bytes);

}  // namespace veltrana::settings::container
