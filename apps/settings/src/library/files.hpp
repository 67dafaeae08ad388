#pragma once
// What the library's lists and removals share: the folder lister and the
// move into "removed".

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "veltrana-base/result.hpp"
#include "veltrana-platform/library_entry.hpp"

namespace veltrana::settings::library::files {

// The folder lister of the library's dictionary entries.
using platform::library::dictionary_files;
using platform::library::Listed;

// Whether `path`, with every link and ".." resolved as far as it exists,
// lies strictly inside `root` (resolved the same way). Checked before a
// download removes or renames anything, so that no name taken from the
// network reaches outside the downloads folder.
bool is_inside(const std::filesystem::path& path, const std::filesystem::path& root);

// Moves the file into the folder "removed" beside it, under its own name,
// replacing a file of that name there. The error is the catalog text.
base::Result<void, std::string> move_aside(const std::filesystem::path& file);

}  // namespace veltrana::settings::library::files
