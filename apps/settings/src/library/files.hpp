#pragma once
// What the library's lists and removals share: the folder listers and the
// move into "removed".

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "veltrana-base/result.hpp"

namespace veltrana::settings::library::files {

struct Listed {
    std::string stem;
    std::filesystem::path path;
};

// Regular files whose name does not start with "." and whose extension is
// ".vt" or ".tsv", by stem, a ".vt" before a ".tsv" of the same stem (so
// that removal and export act on the container). A folder that does not
// exist or cannot be read lists nothing; nothing below it is visited, so
// files in "removed" are never seen again.
std::vector<Listed> dictionary_files(const std::filesystem::path& folder);

// Whether `path`, with every link and ".." resolved as far as it exists,
// lies strictly inside `root` (resolved the same way). Checked before a
// download removes or renames anything, so that no name taken from the
// network reaches outside the downloads folder.
bool is_inside(const std::filesystem::path& path, const std::filesystem::path& root);

// Moves the file into the folder "removed" beside it, under its own name,
// replacing a file of that name there. The error is the catalog text.
base::Result<void, std::string> move_aside(const std::filesystem::path& file);

}  // namespace veltrana::settings::library::files
