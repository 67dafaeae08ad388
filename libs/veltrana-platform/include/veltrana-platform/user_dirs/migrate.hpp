#pragma once
// The move of an older layout, which kept every user file directly in the
// roaming folder, into the current one (UserDirs::migrate_layout). Nothing is
// ever overwritten: an item whose new place is taken stays where it is.
// Symbolic links are moved or copied as links and never followed, so the
// migration cannot leave the user's folders or run in a loop.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "veltrana-base/result.hpp"
#include "veltrana-platform/io_error.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"

namespace veltrana::platform::user_dirs::migrate {

// The backup of the old layout, made once before the first move.
inline constexpr std::string_view backup_folder_name = "backup-before-0.3.4";

// Folders nested deeper than this are not copied or merged: no user data
// folder is that deep, and the bound keeps a pathological tree from
// exhausting the stack.
inline constexpr int max_depth = 64;

// Where an entry of the roaming folder belongs now; none when it stays.
// Names compare exactly; `is_folder` tells a folder from anything else.
std::optional<std::filesystem::path> layout_target(const UserDirs& dirs, std::string_view name, bool is_folder);

// Moves `source` to `target`: merges two folders entry by entry, leaves both
// alone when the target is taken, renames, and copies then removes when a
// rename cannot work (another file system). Logs what it did.
void move_item(const std::filesystem::path& source, const std::filesystem::path& target);

// Copies a file, a link (as a link) or a folder with everything in it; the
// first failure stops the copy, and what was copied so far stays.
base::Result<void, IoError> copy_recursive(const std::filesystem::path& source, const std::filesystem::path& target);

// The ids of downloaded dictionaries listed under "dicts" and "bundled" in
// the dictionary index, at its old place (roaming) and its current one
// (local/cache). Unreadable files and entries add nothing.
std::set<std::string, std::less<>> downloaded_dictionary_ids(const UserDirs& dirs);

// The paths, relative to the roaming folder, that the backup copies: the
// entries whose new place is in the roaming folder, then the imported
// dictionaries of roaming/dicts.
std::vector<std::filesystem::path> backup_items(const UserDirs& dirs, const std::vector<std::string>& entry_names,
                                                const std::set<std::string, std::less<>>& downloaded_ids);

}  // namespace veltrana::platform::user_dirs::migrate
