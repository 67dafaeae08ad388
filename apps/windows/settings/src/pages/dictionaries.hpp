#pragma once
// The dictionaries page: the built-in domain dictionaries switched on and
// off, the imported ones switched off, removed or added from files, and the
// status line of the last removal or import.

#include <filesystem>
#include <string>
#include <vector>

#include "panel/blocks.hpp"

namespace veltrana::panel {

Node dictionaries_page(Ctx& c, const Settings& s);

// roaming/custom/dicts of the state's user folders.
std::filesystem::path custom_dicts_dir(const Settings& s);
// Moves the listed file at `path` (or, for a name, the first file of that
// name) into the folder's "removed" subfolder; the outcome is the status.
void remove_dictionary(Settings& s, const std::string& path_or_name);
// Imports the files in order into the custom folder; the report is the status.
void import_dictionary_files(Settings& s, const std::vector<std::filesystem::path>& files);
// The dialog, then import_dictionary_files; a cancelled dialog changes nothing.
void import_dictionaries(Settings& s);

// Messages 65 and 66; false for any other.
bool dictionaries_update(Settings& s, const SettingsMessage& m);

}  // namespace veltrana::panel
