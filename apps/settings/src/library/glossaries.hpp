#pragma once
// The translation glossaries downloaded into downloads/glossaries, which
// learning languages have a glossary at all (downloaded or installed), and
// the removal of a downloaded one (moved into "removed", never deleted).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/library.hpp"
#include "veltrana-base/result.hpp"
#include "veltrana-core/language/labels.hpp"

namespace veltrana::settings::library::glossaries {

// The two-letter code of a learning language: zh en ja es vi de.
std::string_view language_code(core::Language language);

std::vector<LibraryEntry> list();
// A glossary container described by its metadata; anything that does not
// open as one (a text glossary included) is a broken entry.
LibraryEntry open_entry(std::string_view id, const std::filesystem::path& path);
std::vector<core::Language> languages();
bool has_glossary(const std::optional<std::filesystem::path>& downloads, core::Language language);
base::Result<void, std::string> remove(std::string_view id);

}  // namespace veltrana::settings::library::glossaries

namespace veltrana::settings::user_folders {

// roaming/custom/themes and the input log; none without user folders.
std::optional<std::filesystem::path> themes_dir();
std::optional<std::filesystem::path> input_log_path();

}  // namespace veltrana::settings::user_folders
