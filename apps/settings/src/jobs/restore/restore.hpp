#pragma once
// The restore list: dictionaries and glossaries the user had downloaded
// before an upgrade reset the local folder, to be downloaded again. The
// list file is downloads/restore.txt (one identifier per line); when it
// cannot be read it is derived from the configuration once and written.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/dict_index/index.hpp"
#include "library/library.hpp"
#include "veltrana-platform/config/config.hpp"

namespace veltrana::settings::jobs::restore {

// "general" stays; any other domain name becomes "domain-" with "_" as "-".
std::string domain_id(std::string_view name);

// Whether the identifier's dictionary or glossary is there already.
bool is_installed(const library::Library& library, std::string_view id);

// One identifier per line, CR LF tolerated, blanks trimmed, empty lines skipped.
std::vector<std::string> parse_list(std::string_view text);

std::optional<std::filesystem::path> list_path();
// Replaces the file (every line ended by a line feed); failures are logged.
void save_list(const std::vector<std::string>& ids);

// The index entries to download again, in list order. `cached` is the
// model's copy of the list: read (or derived and written) the first time,
// then kept up to date here. Without index entries nothing happens.
std::vector<dict_index::DictEntry> load_list(std::optional<std::vector<std::string>>& cached,
                                             const platform::config::Config& config, const library::Library& library,
                                             const std::vector<dict_index::DictEntry>& index);

// After a finished download: takes the identifier off the cached list and
// saves the rest when it was there.
void finished(std::optional<std::vector<std::string>>& cached, std::string_view id);

}  // namespace veltrana::settings::jobs::restore
