#pragma once
// Copied files on the X desktop: a "text/uri-list" (one file:// URI a line,
// CR LF between lines, "#" lines are comments). The list's bytes are what
// the history keeps as the item's "files" format and what it offers again
// when the item is pasted.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::clipboard_app::system {

// The largest list read, in bytes.
inline constexpr std::size_t file_list_limit = 4'194'304;
// The most paths whose sizes are added up.
inline constexpr std::size_t file_list_size_paths = 1000;

// The local paths of a uri-list, in order. Lines that are not file URIs of
// this host (another scheme, a remote host, a relative or broken path, a
// path holding a NUL) are skipped; none left: nothing.
std::optional<std::vector<std::string>> parse_uri_list(std::string_view bytes);

// The uri-list of absolute paths, each percent-encoded where the URI syntax
// needs it.
std::string encode_uri_list(const std::vector<std::string>& paths);

// The total size of the listed files: nothing when there are more than
// file_list_size_paths of them, or one is not an absolute path of a regular
// file (links followed); the sum saturates.
std::optional<std::uint64_t> file_list_size(const std::vector<std::string>& paths);

// Whether every path names something that exists (links followed).
bool all_exist(const std::vector<std::string>& paths);

}  // namespace veltrana::clipboard_app::system
