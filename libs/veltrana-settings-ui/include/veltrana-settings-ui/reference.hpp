#pragma once
// The dictionaries the word-list import derives readings from: the base
// dictionary first, then every built-in domain dictionary in listing order;
// and which files of the bundled dictionaries folder are no dictionaries.

#include <filesystem>
#include <vector>

#include "veltrana-dictionary/dictionary.hpp"

namespace veltrana::settings_ui {

// A file that does not open is left out after a warning.
std::vector<dictionary::Dictionary> reference_dictionaries();

// Whether a file of the bundled dictionaries folder is one of the emoji or
// symbol-panel features' own tables rather than a dictionary.
bool is_feature_table(const std::filesystem::path& path);

}  // namespace veltrana::settings_ui
