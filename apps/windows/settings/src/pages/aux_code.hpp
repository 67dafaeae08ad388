#pragma once
// The aux-code page: the mode switches, the trigger key recorder, and the
// code tables of the installation and of the user, with import and removal.

#include <filesystem>
#include <string>
#include <string_view>

#include "panel/blocks.hpp"

namespace veltrana::panel {

Node aux_code_page(Ctx& c, const Settings& s);

// roaming/custom/codes of the state's user folders.
std::filesystem::path codes_folder(const Settings& s);
// The first character of `text` as the trigger key, or the notice's error.
void record_aux_code_key(Settings& s, std::string_view text);
// Moves the imported table into "removed"; a failure is the notice's error.
void remove_code_table(Settings& s, const std::string& name);
void import_code_table_file(Settings& s, const std::filesystem::path& file);
// The dialog, then import_code_table_file; a cancelled dialog changes nothing.
void import_code_table(Settings& s);

// Messages 72, 74 and 75; false for any other.
bool aux_code_update(Settings& s, const SettingsMessage& m);

}  // namespace veltrana::panel
