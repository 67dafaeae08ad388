#pragma once
// Whole files beside the containers: the test for a compressed container
// and the atomic replacement of any file the way containers are written.

#include <filesystem>
#include <string_view>

#include "veltrana-base/result.hpp"
#include "veltrana-format/file/error.hpp"

namespace veltrana::format::file {

// True when the file's first 2 bytes are 1F 8B, the gzip magic of a
// compressed container (".vtz"); every failure is false.
bool is_compressed_file(const std::filesystem::path& path);

// Writes the bytes beside the target under temp_path_for(target), forces
// them to disk and renames the file over the target, as write_atomically
// does for a container. On failure the target is untouched and the
// temporary file gone.
base::Result<void, FormatError> write_bytes_atomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace veltrana::format::file
