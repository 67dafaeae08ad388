/*
 * Builds the settings window's picture of dictionaries, code tables, schemes and glossaries, and
 * finds or removes single user files. scan fills a Library from the installed and the user
 * folders, and reload refreshes only its scheme part. Lookups do not use that Library: find_file
 * and remove walk the folders again, so they act on what is on disk now. user_folders_of decides
 * where each kind lives and in which order, and scan, user_folder and find_file all rely on it, so
 * a change there shifts listing, import target and removal together.
 */
#include "library/library.hpp"

#include <set>
#include <system_error>

#include "settings/text.hpp"
#include "library/files.hpp"
#include "library/glossaries.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-platform/aux_schemes.hpp"
#include "veltrana-platform/code_schemes.hpp"
#include "veltrana-platform/code_tables.hpp"
#include "veltrana-platform/scheme/dictionary_kinds.hpp"
#include "veltrana-platform/shuangpin_schemes.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"
#include "veltrana-settings-ui/reference.hpp"
#include "veltrana-settings-ui/resources.hpp"

#define LOG_TARGET "veltrana_settings::library"

namespace veltrana::settings::library {

namespace log = base::log;
namespace scheme = platform::scheme;

namespace {

std::string display(const std::filesystem::path& path) { return path.string(); }

std::optional<std::filesystem::path> builtin_folder(std::string_view name) {
    return settings_ui::resources_dir("data/generated/" + std::string(name));
}


std::vector<LibraryEntry> dictionaries_in(const std::filesystem::path& folder, bool bundled = false) {
    std::vector<LibraryEntry> out;
    for (const files::Listed& f : files::dictionary_files(folder)) {
        // Feature tables are left out of the installed folder's list only; in a user folder such a
        // file would still be listed.
        if (bundled && settings_ui::is_feature_table(f.path)) continue;
        out.push_back(open_dictionary(LibraryKind::Dictionary, f.stem, f.path));
    }
    return out;
}

std::vector<LibraryEntry> aux_tables_in(const std::filesystem::path& folder) {
    std::vector<LibraryEntry> out;
    for (const platform::code_tables::TableFile& f : platform::code_tables::scan(folder)) {
        out.push_back(open_aux_file(f.id, f.path));
    }
    return out;
}

std::optional<std::filesystem::path> custom_dir() {
    auto dirs = platform::UserDirs::locate();
    if (!dirs) return std::nullopt;
    return dirs->custom_dir();
}

// Rebuilds the three scheme lists. Each is cleared first, so that a second call through reload
// does not double the entries. The scanners are given the custom folder and the installed schemes
// folder, both as optionals, since either can be missing.
void read_schemes(Library& library) {
    const auto custom = custom_dir();
    const auto builtin = builtin_folder("schemes");
    library.scheme_aux.clear();
    for (const platform::aux_schemes::SchemeEntry& s : platform::aux_schemes::scan(custom, builtin)) {
        auto table = scheme::dictionary_kinds()->open_aux_table(s.table);
        LibraryEntry e;
        e.id = s.id;
        e.name = s.name;
        e.license = s.meta.license;
        if (table) {
            e.entries = (*table)->entry_count();
        } else {
            VLOG_WARN(LOG_TARGET, "辅码方案的码表打不开", log::field("path", display(s.table)),
                      log::field("error", table.error()));
            // A scheme whose table does not open keeps its place in the list with its name and
            // license, but without an entry count.
            e.broken = true;
        }
        library.scheme_aux.push_back(std::move(e));
    }
    library.code_schemes.clear();
    for (const platform::code_schemes::SchemeEntry& s : platform::code_schemes::load_dir(custom, builtin)) {
        library.code_schemes.push_back({s.id, s.name, s.auto_commit, s.top});
    }
    library.shuangpin_schemes.clear();
    for (const platform::shuangpin_schemes::SchemeEntry& s : platform::shuangpin_schemes::load_dir(custom, builtin)) {
        // auto_commit and top keep their default of true here; only the code schemes above fill
        // them in.
        library.shuangpin_schemes.push_back({s.id, s.name});
    }
}

// The user folders a kind's files are looked up in, in search order.
std::vector<std::filesystem::path> user_folders_of(LibraryKind kind, Scope scope) {
    auto dirs = platform::UserDirs::locate();
    if (!dirs) return {};
    if (scope == Scope::Downloads) {
        // Only dictionaries have a downloads folder here. For another kind the empty list makes
        // find_file end in "library.gone".
        if (kind != LibraryKind::Dictionary) return {};
        return {dirs->downloaded_dicts_dir()};
    }
    switch (kind) {
        case LibraryKind::Dictionary: {
            auto both = dirs->dictionary_dirs();
            // The order matters: find_file stops at its first match, and user_folder returns the
            // front.
            return {both[0], both[1]};
        }
        case LibraryKind::CodeTable: return {dirs->custom_dir() / "code_dicts"};
        case LibraryKind::AuxCodeTable: return {dirs->custom_codes_dir()};
    }
    return {};
}

// The files of a kind's lister in one folder, by reported name.
std::vector<files::Listed> listed(LibraryKind kind, const std::filesystem::path& folder) {
    // The names given here must equal the ids that scan puts in its entries, because find_file
    // compares the two. Code tables therefore use the file stem and auxiliary tables the scanner's
    // own id, as in scan.
    switch (kind) {
        case LibraryKind::Dictionary: return files::dictionary_files(folder);
        case LibraryKind::CodeTable: {
            std::vector<files::Listed> out;
            for (const std::filesystem::path& p : platform::code_schemes::list_code_dicts(folder)) {
                out.push_back({p.stem().string(), p});
            }
            return out;
        }
        case LibraryKind::AuxCodeTable: {
            std::vector<files::Listed> out;
            for (const auto& f : platform::code_tables::scan(folder)) out.push_back({f.id, f.path});
            return out;
        }
    }
    return {};
}

}  // namespace


Library scan() {
    Library library;
    if (auto base = settings_ui::resources_dir("data/generated/dict.vt")) {
        library.base = open_dictionary(LibraryKind::Dictionary, "base", *base);
    }
    if (auto dicts = builtin_folder("dicts")) library.builtin = dictionaries_in(*dicts, true);
    for (const std::filesystem::path& folder : user_folders_of(LibraryKind::Dictionary, Scope::All)) {
        for (LibraryEntry& e : dictionaries_in(folder)) library.user.push_back(std::move(e));
    }
    // Must run before the code tables are opened: code_scheme_name looks in library.code_schemes
    // and, with that list still empty, would name every table's scheme by its bare id.
    read_schemes(library);
    for (const std::filesystem::path& folder : user_folders_of(LibraryKind::CodeTable, Scope::All)) {
        for (const std::filesystem::path& p : platform::code_schemes::list_code_dicts(folder)) {
            // A file whose first line cannot be read is not a code table one can list.
            auto scheme_id = code_table_scheme(p);
            if (!scheme_id) continue;
            library.code_tables.push_back(open_code_table(p.stem().string(), p, code_scheme_name(library, *scheme_id)));
        }
    }
    if (auto codes = builtin_folder("codes")) library.builtin_aux = aux_tables_in(*codes);
    for (const std::filesystem::path& folder : user_folders_of(LibraryKind::AuxCodeTable, Scope::All)) {
        for (LibraryEntry& e : aux_tables_in(folder)) library.user_aux.push_back(std::move(e));
    }
    library.glossaries = glossaries::list();
    library.glossary_languages = glossaries::languages();
    return library;
}

// The entries in code_tables are not opened again, so they keep the scheme names they were given
// during scan.
void reload(Library& library) { read_schemes(library); }

// The result refers to entries inside the library and copies none. It must not outlive the library
// or a change to its lists; reload, for one, clears scheme_aux and leaves references into it
// dangling.
std::vector<std::reference_wrapper<const LibraryEntry>> unique_code_tables(const Library& library) {
    std::vector<std::reference_wrapper<const LibraryEntry>> out;
    std::set<std::string_view> taken;
    for (const auto* list : {&library.builtin_aux, &library.user_aux, &library.scheme_aux}) {
        for (const LibraryEntry& e : *list) {
            // insert reports false for an id already seen: with "a" in builtin_aux and again in
            // user_aux, only the built-in entry is kept.
            if (taken.insert(e.id).second) out.emplace_back(e);
        }
    }
    return out;
}

std::string code_scheme_name(const Library& library, std::string_view id) {
    for (const SchemeName& s : library.code_schemes) {
        if (s.id == id) return s.name;
    }
    return std::string(id);
}

std::optional<std::filesystem::path> user_folder(LibraryKind kind) {
    auto folders = user_folders_of(kind, Scope::All);
    if (folders.empty()) return std::nullopt;
    // The front is also the first folder that find_file searches, so a file imported here is met
    // before one of the same name in a later folder.
    return folders.front();
}

base::Result<FoundFile, std::string> find_file(LibraryKind kind, std::string_view id, Scope scope) {
    for (const std::filesystem::path& folder : user_folders_of(kind, scope)) {
        for (const files::Listed& f : listed(kind, folder)) {
            // The first match ends the search, so a file of the same name in a later folder is not
            // reported.
            if (f.stem == id) return FoundFile{folder, f.path};
        }
    }
    return base::err(settings::text("library.gone"));
}

base::Result<void, std::string> remove(LibraryKind kind, std::string_view id, Scope scope) {
    auto found = find_file(kind, id, scope);
    if (!found) return base::err(std::move(found).error());
    if (scope == Scope::Downloads) {
        // Resolved, the file must still lie in the downloads folder: a
        // linked folder does not take a removal elsewhere.
        auto dirs = platform::UserDirs::locate();
        // Missing user folders count as a refusal too. The check has to come before move_aside,
        // which sets no limit of its own on where the file lies.
        if (!dirs || !files::is_inside(found->path, dirs->downloads_dir())) {
            return base::err(settings::text("library.bad_name"));
        }
    }
    return files::move_aside(found->path);
}

}  // namespace veltrana::settings::library
