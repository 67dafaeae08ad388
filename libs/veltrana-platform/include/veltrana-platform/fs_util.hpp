#pragma once
// The one replacement scheme that every writer of user files shares: a
// temporary file beside the target, flushed to the disk and then moved over
// it, so that a reader sees the old file or the complete new one and never a
// half-written one.

#include <cstddef>
#include <cstdint>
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

// The process id in a name that temp_path made; none for any other name.
// Start-up cleans up what interrupted saves left behind by it.
std::optional<std::uint64_t> temp_path_owner(const std::filesystem::path& path);

// What the user folders hold (the typed text of the input log, learning,
// configuration with its keys) is the user's alone: files and folders we
// create get no group or other bits.
inline constexpr std::filesystem::perms private_file_perms =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
inline constexpr std::filesystem::perms private_dir_perms = std::filesystem::perms::owner_all;

// Creates the folder and every missing one above it, each new one private.
// Folders that exist keep their modes.
base::Result<void, IoError> create_private_dirs(const std::filesystem::path& dir);

// The bytes of the regular file at the path, none when nothing lies there.
// A named pipe, a device, a folder or a file past `max_bytes` is refused as
// an error at once (base::file::read_regular): nothing blocks, and nothing
// unbounded is read. The bytes are not changed: a reader that must tell
// lines it cannot read from the others sees them as they are.
base::Result<std::optional<std::string>, IoError> read_bounded(const std::filesystem::path& path,
                                                               std::size_t max_bytes);

// Where a write to `target` lands: the target itself, or, when it is a
// symbolic link, the file at the end of its chain of links, so that a user
// who keeps a file elsewhere and links it here keeps the link. A chain
// longer than the system follows is left as it is.
std::filesystem::path write_target(const std::filesystem::path& target);

// The file's text, with invalid UTF-8 replaced by U+FFFD and a byte-order mark
// kept; none when nothing lies at the path; the error for every other failure
// (a folder, a file that cannot be opened).
base::Result<std::optional<std::string>, IoError> read_optional(const std::filesystem::path& path);

// Creates the missing parent folders (private), writes the bytes to
// temp_path of the write_target, flushes them to the disk and renames the
// file over it. A target that exists keeps its permission bits; a new one
// is private; one that is not a plain file (a pipe, a device, a folder) is
// refused. On failure the target is as it was and the temporary file is
// removed again.
base::Result<void, IoError> write_atomically(const std::filesystem::path& target, std::string_view bytes);

// Whether a write waits until its bytes are on the disk before they take the
// target's name. Only a file whose loss costs nothing (a template of
// defaults, made again where it is missing) may skip the wait: after a
// crash it may be there but empty.
enum class Flush : bool { Skip, Wait };

// Like write_atomically for a file that must not exist yet: the complete file
// appears under the target's name, or the call fails (EEXIST when something
// lies there by then) and nothing that appeared meanwhile is replaced.
base::Result<void, IoError> write_new_atomically(const std::filesystem::path& target, std::string_view bytes,
                                                 Flush flush = Flush::Wait);

}  // namespace veltrana::platform::fs_util
