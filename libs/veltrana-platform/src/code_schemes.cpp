/*
 * Builds the catalogue of code schemes from scheme folders and, in the built-in folder, from
 * single .vt tables. load_dir() lets read_scheme_dir() or read_table_file() make each entry, then
 * applies the user's wubi86 replacement table and attaches the user's code dictionaries to the
 * schemes their headers name. Those two steps need the finished list, since they look entries up
 * by id. find() goes through load_dir() as well, so a single look-up gives the same entry as the
 * full list.
 */
#include "veltrana-platform/code_schemes.hpp"

#include <algorithm>

#include "scheme/files.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-platform/scheme/id.hpp"

// The log macros take the target as a literal.
#define LOG_TARGET "veltrana_platform::code_schemes"

namespace veltrana::platform::code_schemes {

namespace fs = std::filesystem;
namespace log = base::log;
namespace files = scheme::files;

namespace {

// A name of blanks only counts as no name, so an entry always has the id to show.
std::string display_name(std::string_view name, const std::string& id) {
    std::string_view trimmed = base::text::trim(name);
    return trimmed.empty() ? id : std::string(trimmed);
}

}  // namespace

// Goes from folder name to descriptor to table and gives up at the first check that fails. The
// entry's `code_dicts` stay unfilled here; load_dir() adds them.
std::optional<SchemeEntry> read_scheme_dir(const fs::path& folder, bool builtin) {
    auto id = files::utf8_name(folder);
    if (!id) return std::nullopt;
    // Made before scheme.toml is read, so it speaks for every folder of the
    // scheme folders, whatever kind of scheme it holds.
    if (!scheme::is_valid_id(*id)) {
        VLOG_WARN(LOG_TARGET, "code scheme directory name is not a valid id, skipped", log::field("dir", folder.string()));
        return std::nullopt;
    }
    fs::path file = folder / "scheme.toml";
    auto text = files::read_utf8(file, files::scheme_file_limit);
    if (!text) {
        if (text.error().is_not_found()) {
            VLOG_WARN(LOG_TARGET, "scheme.toml missing from code scheme directory, skipped",
                      log::field("dir", folder.string()));
        } else {
            VLOG_WARN(LOG_TARGET, "failed to read scheme.toml, skipped", log::field("file", file.string()),
                      log::field("error", text.error().to_string()));
        }
        return std::nullopt;
    }
    auto descriptor = scheme_file::parse_code(*text);
    if (!descriptor) {
        VLOG_WARN(LOG_TARGET, "failed to parse scheme.toml, skipped", log::field("file", file.string()),
                  log::field("error", descriptor.error().one_line()));
        return std::nullopt;
    }
    const std::string& kind = descriptor->type;
    // Valid schemes of other types share these folders, so they are passed over without a warning.
    if (kind == "aux" || kind == "shuangpin") return std::nullopt;
    // An empty type counts as "code"; any other word is unknown and is warned about.
    if (kind != "code" && !kind.empty()) {
        VLOG_WARN(LOG_TARGET, "unknown scheme kind, skipped", log::field("file", file.string()),
                  log::debug_field("kind", kind));
        return std::nullopt;
    }
    // Must come before the join below: a name with a path in it could point outside the scheme's
    // folder.
    if (!scheme::is_plain_file_name(descriptor->table)) {
        VLOG_WARN(LOG_TARGET, "code scheme table is not a file name inside its folder, skipped",
                  log::field("file", file.string()), log::debug_field("table", descriptor->table));
        return std::nullopt;
    }
    fs::path table = folder / descriptor->table;
    if (!files::is_file(table)) {
        VLOG_WARN(LOG_TARGET, "code scheme table missing, skipped", log::field("file", table.string()));
        return std::nullopt;
    }
    // The name and meta come from the descriptor, and only members not needed afterwards are moved
    // out of it.
    SchemeEntry entry;
    entry.code_length = descriptor->code_length;
    entry.id = *id;
    entry.name = display_name(descriptor->name, *id);
    entry.meta = std::move(descriptor->meta);
    entry.table = std::move(table);
    entry.phrase_rule = std::move(descriptor->phrase_rule);
    entry.auto_commit = descriptor->auto_commit;
    entry.top = descriptor->top;
    entry.builtin = builtin;
    return entry;
}

// Makes an entry from one .vt container, whose metadata stands in for a scheme.toml. The id is the
// file's stem, so wubi86.vt becomes "wubi86". Files with another extension are passed over
// silently, while a bad id or an unreadable container is warned about.
std::optional<SchemeEntry> read_table_file(const fs::path& file) {
    if (files::extension_of(file) != "vt" || !files::is_usable_file(file)) return std::nullopt;
    auto id = files::utf8_stem(file);
    if (!id) return std::nullopt;
    if (!scheme::is_valid_id(*id)) {
        VLOG_WARN(LOG_TARGET, "code scheme file name is not a valid id, skipped", log::field("file", file.string()));
        return std::nullopt;
    }
    auto container = scheme::dictionary_kinds()->open_container(file, scheme::code_table_kind);
    if (!container) {
        VLOG_WARN(LOG_TARGET, "code scheme table unreadable, skipped", log::field("file", file.string()),
                  log::field("error", container.error()));
        return std::nullopt;
    }
    const scheme::ContainerMetadata& meta = (*container)->metadata();
    SchemeEntry entry;
    entry.id = *id;
    entry.name = display_name(meta.name, *id);
    entry.meta = {meta.attribution, meta.version, meta.description, meta.license};
    entry.table = file;
    // The container's metadata supplies no phrase rule here, so the one for wubi86 is set by id
    // and other tables get none. `code_length`, `auto_commit` and `top` keep the defaults of
    // SchemeEntry.
    entry.phrase_rule = *id == "wubi86" ? "wubi86" : "";
    // Holds because load_dir() calls this for the built-in folder only.
    entry.builtin = true;
    return entry;
}

fs::path code_dicts_dir(const fs::path& folder) { return folder / "code_dicts"; }

std::vector<fs::path> list_code_dicts(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& entry : files::entries(folder)) {
        std::string name = entry.path().filename().string();
        // Takes names such as "a.tsv", but neither hidden files nor ".TSV", since the comparison
        // is case-sensitive.
        if (name.starts_with('.') || name.size() <= 4 || !name.ends_with(".tsv")) continue;
        if (!files::is_usable_file(entry.path())) continue;
        out.push_back(entry.path());
    }
    // Sorted so that the result does not depend on the order in which the folder is listed;
    // load_dir() attaches the dictionaries in this order.
    std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) { return a.compare(b) < 0; });
    return out;
}

// Covers every listed dictionary, including those load_dir() attaches to no scheme, so a file
// whose header names an unknown scheme is stamped too.
std::vector<scheme::FileStamp> code_dict_stamps(const fs::path& folder) {
    return scheme::stamps_of(list_code_dicts(folder));
}

std::vector<SchemeEntry> load_dir(const std::optional<fs::path>& custom, const std::optional<fs::path>& builtin) {
    auto list = files::scheme_catalogue<SchemeEntry>(
        custom, builtin, [](const fs::directory_entry& e, bool is_builtin) -> std::optional<SchemeEntry> {
            if (files::is_folder(e.path())) return read_scheme_dir(e.path(), is_builtin);
            // Single-file schemes ship with the installation only.
            if (is_builtin) return read_table_file(e.path());
            return std::nullopt;
        });
    // What follows reads only the user's folder, so without one the catalogue is complete.
    if (!custom) return list;
    // The replacement table is for the built-in scheme only: a user folder
    // wubi86 that took its place keeps its own table.
    fs::path replacement = *custom / "wubi" / "wubi86.tsv";
    auto wubi = std::find_if(list.begin(), list.end(), [](const SchemeEntry& e) { return e.id == "wubi86"; });
    // Only the table path changes; the entry keeps its name, phrase rule and built-in mark.
    if (wubi != list.end() && wubi->builtin && files::is_file(replacement)) wubi->table = replacement;

    const auto kinds = scheme::dictionary_kinds();
    for (auto& path : list_code_dicts(code_dicts_dir(*custom))) {
        // A dictionary is dropped without a warning when its name gives no UTF-8 stem, its header
        // names no scheme, or no entry has that id.
        if (!files::utf8_stem(path)) continue;
        auto scheme_id = kinds->header_scheme(path);
        if (!scheme_id) continue;
        auto owner = std::find_if(list.begin(), list.end(), [&](const SchemeEntry& e) { return e.id == *scheme_id; });
        // The owner may be a built-in or a user scheme, and one scheme can collect several
        // dictionaries. The path is moved out of the temporary list, which is not used again.
        if (owner != list.end()) owner->code_dicts.push_back(std::move(path));
    }
    return list;
}

// Loads the whole catalogue for each call, reading every scheme again, so a caller that needs
// several entries does better with one load_dir().
std::optional<SchemeEntry> find(std::string_view id, const std::optional<fs::path>& custom,
                                const std::optional<fs::path>& builtin) {
    return files::first_with_id(load_dir(custom, builtin), id);
}

}  // namespace veltrana::platform::code_schemes
