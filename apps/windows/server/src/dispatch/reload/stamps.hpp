#pragma once
// What the watcher looks at between two checks: listings and metadata of
// the folders that feed the engine, never file contents.

#include "dispatch/reload_state.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace veltrana::server::dispatch::reload::state {

// The imported, then the downloaded extra-dictionary folder.
StampList dictionary_stamps(const DataLocations& locations);
// The downloaded glossaries.
StampList glossary_stamps(const DataLocations& locations);
// The user's code-table files and aux-code schemes.
StampList code_table_stamps(const DataLocations& locations);
// The code-words dictionaries under the user's custom folder.
StampList code_dict_stamps(const DataLocations& locations);

// The folders each of the listings above reads, a missing one included.
std::vector<std::filesystem::path> dictionary_folders(const DataLocations& locations);
std::vector<std::filesystem::path> glossary_folders(const DataLocations& locations);
std::vector<std::filesystem::path> code_table_folders(const DataLocations& locations);
std::vector<std::filesystem::path> code_dict_folders(const DataLocations& locations);
// The themes folder and each theme's folder in it.
std::vector<std::filesystem::path> theme_folders(const std::filesystem::path& themes);
// The stamps of the theme.json files user_themes_fingerprint looks at.
StampList theme_file_stamps(const std::filesystem::path& themes);

// The stamps of the ground files, a few metadata reads.
GroundStamps ground_stamps(const GroundFiles& files);
// The parts whose files differ between two checks.
GroundParts changed_parts(const GroundStamps& before, const GroundStamps& after);
// The part `path` is a file of; none when it is no ground file.
GroundParts part_of(const GroundFiles& files, const std::filesystem::path& path);

// The folder of downloaded glossaries and the downloads folder it lies in.
std::optional<std::filesystem::path> downloads_folder(const DataLocations& locations);

// SipHash-1-3 (keys 0, 0) over each entry's name, 0xff, and, when its
// theme.json can be looked at, that file's size, 1 and last-write time, in
// name order; an unreadable folder hashes nothing. Edited or added themes
// change it without anything being read.
std::uint64_t user_themes_fingerprint(const std::filesystem::path& folder);

// The configuration file's last-write time; none when it cannot be read.
std::optional<std::filesystem::file_time_type> modified_time(const std::filesystem::path& path);

}  // namespace veltrana::server::dispatch::reload::state
