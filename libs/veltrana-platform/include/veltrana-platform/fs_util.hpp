#pragma once
// The one replacement scheme that every writer of user files shares: a
// temporary file beside the target, flushed to the disk and then moved over
// it, so that a reader sees the old file or the complete new one and never a
// half-written one.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "veltrana-base/result.hpp"
#include "veltrana-platform/io_error.hpp"

namespace veltrana::platform::fs_util {

// The target with its final name replaced by ".<name>.tmp-<pid>": the process
// id keeps two processes writing one target apart. A name that is not valid
// text is written with U+FFFD; a path without a final name gets the
// temporary name appended.
std::filesystem::path temp_path(const std::filesystem::path& target);

// The file's text, with invalid UTF-8 replaced by U+FFFD and a byte-order mark
// kept; none when nothing lies at the path; the error for every other failure
// (a folder, a file that cannot be opened).
base::Result<std::optional<std::string>, IoError> read_optional(const std::filesystem::path& path);

// Creates the missing parent folders, writes the bytes to temp_path(target),
// flushes them to the disk and renames the file over the target. A target
// that exists keeps its permission bits. On failure the target is as it was
// and the temporary file is removed again.
base::Result<void, IoError> write_atomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace veltrana::platform::fs_util
