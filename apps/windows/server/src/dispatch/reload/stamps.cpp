/*
 * Turns the folders and files that feed the engine into values a caller can compare between two
 * checks: stamp lists, flags for the ground data and a hash over the themes. The functions come in
 * pairs: one lists or stamps files, its partner names the folders that listing depends on, so both
 * have to cover the same places. No state is kept here; what was seen last is held by the caller
 * and passed back in where a comparison is made. Without user folders, the functions that take the
 * data locations return an empty result.
 */
#include "dispatch/reload/stamps.hpp"

#include "veltrana-learning/vocabulary_book/file.hpp"
#include "veltrana-platform/code_schemes.hpp"
#include "veltrana-platform/code_tables.hpp"
#include "veltrana-platform/extra_dictionaries.hpp"
#include "veltrana-platform/scheme/stamps.hpp"

#include <algorithm>
#include <string>
#include <system_error>

namespace veltrana::server::dispatch::reload::state {

namespace fs = std::filesystem;

StampList dictionary_stamps(const DataLocations& locations) {
    StampList out;
    if (!locations.user_dirs) return out;
    for (const fs::path& folder : locations.user_dirs->dictionary_dirs()) {
        StampList listed = platform::extra_dictionaries::list(folder);
        // Appending keeps the folder order. Stamp lists are plain vectors, so two of them are
        // equal only when the same stamps stand in the same positions.
        out.insert(out.end(), std::make_move_iterator(listed.begin()), std::make_move_iterator(listed.end()));
    }
    return out;
}

// An absent English word list leaves its stamp empty. The models get one entry per path, in the
// order of model_paths, so an entry keeps its position from one check to the next.
GroundStamps ground_stamps(const GroundFiles& files) {
    GroundStamps out;
    out.main_dictionary = platform::scheme::stamp_of(files.main_dictionary);
    if (files.english_words) out.english_words = platform::scheme::stamp_of(*files.english_words);
    for (const fs::path& path : files.model_paths()) out.models.push_back(platform::scheme::stamp_of(path));
    return out;
}

// A file that disappears goes from a stamp to none and counts as changed, while one that is
// missing both times does not. A new trigram model alone already sets `models`, since the whole
// list is compared.
GroundParts changed_parts(const GroundStamps& before, const GroundStamps& after) {
    GroundParts parts;
    parts.main_dictionary = before.main_dictionary != after.main_dictionary;
    parts.english_words = before.english_words != after.english_words;
    parts.models = before.models != after.models;
    return parts;
}

// Paths are compared as written, without asking the file system: a relative and an absolute
// spelling of one file do not match. The flags are set independently, so a path used in two roles
// sets both.
GroundParts part_of(const GroundFiles& files, const fs::path& path) {
    GroundParts parts;
    parts.main_dictionary = path == files.main_dictionary;
    parts.english_words = files.english_words && path == *files.english_words;
    const std::vector<fs::path> models = files.model_paths();
    parts.models = std::find(models.begin(), models.end(), path) != models.end();
    return parts;
}

std::optional<fs::path> downloads_folder(const DataLocations& locations) {
    if (!locations.user_dirs) return std::nullopt;
    return locations.user_dirs->downloads_dir();
}

StampList glossary_stamps(const DataLocations& locations) {
    if (!locations.user_dirs) return {};
    return platform::extra_dictionaries::list(locations.user_dirs->downloads_dir() / "glossaries");
}

StampList code_table_stamps(const DataLocations& locations) {
    if (!locations.user_dirs) return {};
    return platform::code_tables::aux_source_stamps(locations.user_dirs->custom_codes_dir(),
                                                    locations.user_dirs->custom_dir());
}

StampList code_dict_stamps(const DataLocations& locations) {
    if (!locations.user_dirs) return {};
    return platform::code_schemes::code_dict_stamps(
        platform::code_schemes::code_dicts_dir(locations.user_dirs->custom_dir()));
}

namespace {

// The folders in `folder`, in no particular order.
std::vector<fs::path> subfolders(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    // The error_code overloads keep a missing or unreadable folder from throwing. The result is
    // then empty, or holds what was found before the error.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from `ec`, which the loop condition tests: an entry whose type cannot be read
        // is skipped without ending the listing.
        std::error_code type_ec;
        if (it->is_directory(type_ec)) out.push_back(it->path());
    }
    return out;
}

}  // namespace

std::vector<fs::path> dictionary_folders(const DataLocations& locations) {
    if (!locations.user_dirs) return {};
    const auto dirs = locations.user_dirs->dictionary_dirs();
    return {dirs.begin(), dirs.end()};
}

std::vector<fs::path> glossary_folders(const DataLocations& locations) {
    if (!locations.user_dirs) return {};
    return {locations.user_dirs->downloads_dir() / "glossaries"};
}

// Adding a file inside a scheme's folder does not touch the parent folder, so each scheme folder
// is named too. With two schemes the result has four paths: the codes folder, the schemes folder
// and the two below it.
std::vector<fs::path> code_table_folders(const DataLocations& locations) {
    if (!locations.user_dirs) return {};
    const fs::path schemes = locations.user_dirs->custom_dir() / "schemes";
    std::vector<fs::path> out{locations.user_dirs->custom_codes_dir(), schemes};
    for (fs::path& folder : subfolders(schemes)) out.push_back(std::move(folder));
    return out;
}

std::vector<fs::path> code_dict_folders(const DataLocations& locations) {
    if (!locations.user_dirs) return {};
    return {platform::code_schemes::code_dicts_dir(locations.user_dirs->custom_dir())};
}

std::vector<fs::path> theme_folders(const fs::path& themes) {
    std::vector<fs::path> out{themes};
    for (fs::path& folder : subfolders(themes)) out.push_back(std::move(folder));
    return out;
}

StampList theme_file_stamps(const fs::path& themes) {
    std::vector<fs::path> files;
    // The path is built whether or not the folder holds a theme.json.
    for (const fs::path& folder : subfolders(themes)) files.push_back(folder / "theme.json");
    return platform::scheme::stamps_of(files);
}

namespace {

// Lowest byte first and always eight bytes, whatever the machine's own byte order: 258 becomes 02
// 01 and six zero bytes.
void append_u64(std::string& bytes, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

std::uint64_t user_themes_fingerprint(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        entries.push_back(it->path());
    }
    // Directory iteration has no guaranteed order; unsorted, an unchanged folder could hash
    // differently from one call to the next.
    std::sort(entries.begin(), entries.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().native() < b.filename().native(); });
    std::string bytes;
    for (const fs::path& entry : entries) {
        bytes += entry.filename().string();
        bytes.push_back(static_cast<char>(0xff));
        const fs::path theme = entry / "theme.json";
        std::error_code size_ec;
        std::error_code time_ec;
        const std::uintmax_t size = fs::file_size(theme, size_ec);
        const fs::file_time_type time = fs::last_write_time(theme, time_ec);
        // The name and its 0xff are already in, so adding or renaming an entry without a readable
        // theme.json still changes the hash. A theme named "ab" with a readable file adds 2 + 1 +
        // 24 = 27 bytes.
        if (size_ec || time_ec) continue;
        append_u64(bytes, static_cast<std::uint64_t>(size));
        append_u64(bytes, 1);
        append_u64(bytes, static_cast<std::uint64_t>(time.time_since_epoch().count()));
    }
    return learning::vocabulary_book::file::siphash13(0, 0, bytes);
}

std::optional<fs::file_time_type> modified_time(const fs::path& path) {
    std::error_code ec;
    const fs::file_time_type time = fs::last_write_time(path, ec);
    if (ec) return std::nullopt;
    return time;
}

}  // namespace veltrana::server::dispatch::reload::state
