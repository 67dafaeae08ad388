/*
 * Gathers the auxiliary code sources, picks one of them by configuration and opens its table.
 * Sources are either single table files or scheme entries, and the variant in each source decides
 * which open function runs. load_aux_table drives the sequence of listing, choosing and opening,
 * and returns a list holding one table, or an empty list when nothing can be chosen or the table
 * fails to open.
 */
#include <algorithm>

#include "scheme/files.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-platform/code_tables.hpp"

// The log macros take the target as a literal.
#define LOG_TARGET "veltrana_platform::code_tables::sources"

namespace veltrana::platform::code_tables {

namespace fs = std::filesystem;
namespace log = base::log;
namespace files = scheme::files;
using base::err;

// Order is precedence here: built-in tables come first, then the user's tables, then schemes. With
// duplicate ids the first one stays, so a user table "stroke" is dropped when a built-in "stroke"
// exists.
std::vector<AuxSource> aux_sources(const AuxFolders& folders) {
    std::vector<AuxSource> all;
    auto add_tables = [&](const std::optional<fs::path>& folder) {
        if (!folder) return;
        for (auto& table : scan(*folder)) all.push_back({std::move(table.id), std::move(table.path)});
    };
    add_tables(folders.builtin_codes);
    add_tables(folders.user_codes);
    for (auto& entry : aux_schemes::scan(folders.custom, folders.builtin_schemes)) {
        // The id is copied out first because the whole entry is moved into the source on the next
        // line.
        std::string id = entry.id;
        all.push_back({std::move(id), std::move(entry)});
    }
    std::vector<AuxSource> out;
    for (auto& source : all) {
        bool seen = std::any_of(out.begin(), out.end(), [&](const AuxSource& s) { return s.id == source.id; });
        if (!seen) out.push_back(std::move(source));
    }
    return out;
}

// A scheme named in the configuration wins even if it is also listed as disabled; the disabled
// list only limits the fallback. With sources a, b, c, an unknown name and a disabled, the result
// is b. With every source disabled and no match by name, there is no result.
std::optional<std::string> choose_aux_scheme(const config::AuxCodeConfig& config,
                                             const std::vector<AuxSource>& sources) {
    if (sources.empty()) return std::nullopt;
    std::string_view wanted = base::text::trim(config.scheme);
    if (!wanted.empty()) {
        for (const auto& s : sources) {
            if (s.id == wanted) return s.id;
        }
    }
    for (const auto& s : sources) {
        if (std::find(config.disabled.begin(), config.disabled.end(), s.id) == config.disabled.end()) return s.id;
    }
    return std::nullopt;
}

namespace {

using TableResult = scheme::Opened<scheme::AuxCodeTable>;

TableResult open_table_file(const fs::path& path, std::string_view id, const AuxFolders& folders) {
    const auto kinds = scheme::dictionary_kinds();
    // The file is checked against the data manifest before it is opened, and a failed check is
    // returned as the open error.
    if (auto same = data_manifest::verify_file(path); !same) return base::err(same.error());
    auto table = kinds->open_aux_table(path);
    if (!table) return table;
    // Only the stroke table that ships with the installation comes without
    // rules of its own; a user's table of that name keeps what it has.
    if (id == "stroke" && folders.builtin_codes && path.parent_path() == *folders.builtin_codes) {
        (*table)->set_word_rules(default_word_rules());
    }
    return table;
}

TableResult open_scheme_table(const aux_schemes::SchemeEntry& entry) {
    auto table = files::open_container_or_text<scheme::AuxCodeTable>(
        entry.table, [](const scheme::DictionaryKinds& k, const fs::path& p) { return k.open_aux_table(p); },
        [](const scheme::DictionaryKinds& k, std::string_view text) { return k.load_aux_table(text); });
    // The rules come from the scheme entry, whichever of the two forms the table was read from.
    if (table) (*table)->set_word_rules(entry.word_rules);
    return table;
}

}  // namespace

std::vector<std::shared_ptr<const scheme::AuxCodeTable>> load_aux_table(const AuxFolders& folders,
                                                                        const config::AuxCodeConfig& config) {
    auto sources = aux_sources(folders);
    auto chosen = choose_aux_scheme(config, sources);
    if (!chosen) return {};
    std::string_view wanted = base::text::trim(config.scheme);
    // Warns only when a name was configured and a different scheme was taken. An empty name means
    // no preference, so falling back is not worth a message.
    if (!wanted.empty() && wanted != *chosen) {
        VLOG_WARN(LOG_TARGET, "选的辅码找不到，改用这一套", log::field("chosen", config.scheme),
                  log::field("fallback", *chosen));
    }
    // The chosen id was taken from this same list, so the search is bound to find it and the
    // result can be dereferenced directly.
    const AuxSource& source = *std::find_if(sources.begin(), sources.end(), [&](const AuxSource& s) {
        return s.id == *chosen;
    });
    TableResult table = std::holds_alternative<fs::path>(source.kind)
                            ? open_table_file(std::get<fs::path>(source.kind), source.id, folders)
                            : open_scheme_table(std::get<aux_schemes::SchemeEntry>(source.kind));
    if (!table) {
        VLOG_WARN(LOG_TARGET, "辅码码表读不了，辅码不生效", log::field("id", *chosen), log::field("error", table.error()));
        return {};
    }
    VLOG_INFO(LOG_TARGET, "辅码码表已加载", log::field("id", *chosen), log::field("entries", (*table)->entry_count()));
    return {std::shared_ptr<const scheme::AuxCodeTable>(std::move(*table))};
}

}  // namespace veltrana::platform::code_tables
