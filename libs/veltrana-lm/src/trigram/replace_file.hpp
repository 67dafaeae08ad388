#pragma once
// Replacing a file whole, kept apart so the writer holds no system types.

#include "veltrana-lm/trigram/writer.hpp"

#include "veltrana-base/result.hpp"

#include <cstddef>
#include <filesystem>
#include <span>

namespace veltrana::lm::trigram::detail {

// Writes the bytes to format's temporary path beside `target`, forces them
// to disk and renames the file over the target, so a reader (or a mapping of
// the old file) never sees a partial file. On failure the temporary file is
// removed and the target is untouched.
base::Result<void, NgramWriteError> replace_file(const std::filesystem::path& target,
                                                 std::span<const std::byte> bytes);

}  // namespace veltrana::lm::trigram::detail
