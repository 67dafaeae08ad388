#pragma once
// The installation root: the folder holding the read-only data that comes
// with the programs (data/generated/dicts, data/generated/codes, assets, ...),
// and the one rule by which every data file of the installation is found.

#include <filesystem>
#include <optional>
#include <string_view>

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

// The folder every data file of the installation is looked up in, by the
// engine's start-up and by every table loaded later alike: the folder given
// to set_resource_folder, else find_resource_folder().
std::optional<std::filesystem::path> resource_folder();

// Where the installation lies, found afresh:
//   1. VELTRANA_RESOURCES, when it is set and not empty;
//   2. else install_data_dir();
//   3. else the running program's own folder, so that a program copied away
//      from its data finds none (and says so) instead of reading whatever
//      the working folder holds.
// None only when the program's own path cannot be had.
std::optional<std::filesystem::path> find_resource_folder();

// Fixes the resource folder for the rest of the process. The engine does it
// once, early in its start-up, with the folder it found; a tool that builds or
// checks data does it with the tree it works on.
void set_resource_folder(std::filesystem::path folder);

// resource_folder() joined with `relative` ("data/generated/tones.tsv"),
// whether or not anything lies there; none without a resource folder.
std::optional<std::filesystem::path> data_path(std::string_view relative);

// The built-in scheme folders: the root joined with "data/generated/schemes"
// when that is a folder.
std::optional<std::filesystem::path> builtin_schemes_dir(const std::filesystem::path& install_root);

}  // namespace veltrana::platform::resources
