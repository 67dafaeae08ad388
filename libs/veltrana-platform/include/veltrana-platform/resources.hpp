#pragma once
// The installation root: the folder holding the read-only data that comes
// with the programs (data/generated/dicts, data/generated/codes, assets, ...).

#include <filesystem>
#include <optional>

namespace veltrana::platform::resources {

// A folder with a "data" or an "assets" folder inside.
bool is_data_root(const std::filesystem::path& folder);

// The installation root of a program file: its own folder when that is a data
// root. A program built in the project tree is found too: a folder
// "release" or "debug" inside "target" whose parent is a data root, or a
// folder named "build" a few levels above the program whose parent is a data
// root (build/release/apps/server/, say). None otherwise.
std::optional<std::filesystem::path> install_data_dir_of(const std::filesystem::path& program);

// install_data_dir_of for the running program; none when its path cannot be
// had.
std::optional<std::filesystem::path> install_data_dir();

// The built-in scheme folders: the root joined with "data/generated/schemes"
// when that is a folder.
std::optional<std::filesystem::path> builtin_schemes_dir(const std::filesystem::path& install_root);

}  // namespace veltrana::platform::resources
