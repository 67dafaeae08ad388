/*
 * Keeps the list of identifiers still to be downloaded again and matches it against the library
 * and the dictionary index. load_list fills the caller's cached list once, from the file or else
 * by deriving it from the configuration, and on each call that has index entries drops what is
 * installed before it returns the matching entries. finished takes one identifier off that same
 * cached list and writes the rest back. The cached optional is the shared state: while it is
 * unset, finished does nothing, so load_list has to come first.
 */
#include "jobs/restore/restore.hpp"

#include <algorithm>

#include "library/glossaries.hpp"
#include "veltrana-base/file/read.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-core/language/labels.hpp"
#include "veltrana-platform/config/model.hpp"
#include "veltrana-platform/fs_util.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"

#define LOG_TARGET "veltrana_settings::restore"

namespace veltrana::settings::jobs::restore {

namespace log = base::log;

namespace {

// A list of dictionary names is small; anything larger is not one.
constexpr std::size_t max_list_bytes = 1 << 20;

bool has_id(const std::vector<library::LibraryEntry>& list, std::string_view id) {
    return std::any_of(list.begin(), list.end(), [&](const library::LibraryEntry& e) { return e.id == id; });
}

// Glossaries are matched by language in their own list, not by identifier among the library
// entries.
bool glossary_installed(const library::Library& library, core::Language language) {
    const auto& langs = library.glossary_languages;
    return std::find(langs.begin(), langs.end(), language) != langs.end();
}

std::string join_lines(const std::vector<std::string>& ids) {
    std::string out;
    for (const std::string& id : ids) {
        out += id;
        out += '\n';
    }
    return out;
}

// Works out what the configuration expects but the library lacks: the configured domains, the
// general dictionary and the glossary of the learning language.
std::vector<std::string> derive(const platform::config::Config& config, const library::Library& library) {
    std::vector<std::string> ids;
    for (const std::string& name : config.dictionaries.domains) {
        // The builtin entries are compared with the raw configured name, before domain_id rewrites
        // it; the erase further down compares the rewritten identifier with both the builtin and
        // the user entries.
        if (has_id(library.builtin, name)) continue;
        ids.push_back(domain_id(name));
    }
    const auto& disabled = config.dictionaries.disabled;
    // The general dictionary is wanted unless it is disabled, so it needs no entry among the
    // domains.
    if (std::find(disabled.begin(), disabled.end(), "general") == disabled.end() &&
        !has_id(library.builtin, "general")) {
        ids.emplace_back("general");
    }
    if (!platform::config::general::learning_language_off(config.general)) {
        auto parsed = core::language::parse(config.general.learning_language);
        // A learning language that does not parse counts as English, so a glossary is still asked
        // for.
        const core::Language language = parsed ? *parsed : core::Language::English;
        if (!glossary_installed(library, language)) {
            ids.push_back("glossary-" + std::string(library::glossaries::language_code(language)));
        }
    }
    std::erase_if(ids, [&](const std::string& id) { return is_installed(library, id); });
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

}  // namespace

std::string domain_id(std::string_view name) {
    if (name == "general") return "general";
    std::string out = "domain-";
    // "computer_science" gives "domain-computer-science".
    for (char c : name) out.push_back(c == '_' ? '-' : c);
    return out;
}

bool is_installed(const library::Library& library, std::string_view id) {
    if (id.starts_with("glossary-")) {
        // The prefix "glossary-" is 9 characters long, so "glossary-en" leaves "en". A rest that
        // does not parse counts as not installed, which keeps the identifier on the list.
        auto language = core::language::parse(id.substr(9));
        return language && glossary_installed(library, *language);
    }
    return has_id(library.builtin, id) || has_id(library.user, id);
}

std::vector<std::string> parse_list(std::string_view text) {
    std::vector<std::string> out;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without a further line feed the whole rest was the line, and the emptied text ends the
        // loop. "a\r\n\n b" gives "a" and "b".
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        line = base::text::trim(line);
        if (!line.empty()) out.emplace_back(line);
    }
    return out;
}

std::optional<std::filesystem::path> list_path() {
    auto dirs = platform::UserDirs::locate();
    if (!dirs) return std::nullopt;
    return dirs->downloads_dir() / "restore.txt";
}

void save_list(const std::vector<std::string>& ids) {
    auto path = list_path();
    if (!path) return;
    if (auto written = platform::fs_util::write_atomically(*path, join_lines(ids)); !written) {
        VLOG_WARN(LOG_TARGET, "restore list not saved", log::field("path", path->string()),
                  log::field("error", written.error().to_string()));
    }
}

std::vector<dict_index::DictEntry> load_list(std::optional<std::vector<std::string>>& cached,
                                             const platform::config::Config& config, const library::Library& library,
                                             const std::vector<dict_index::DictEntry>& index) {
    // Leaves the cached list unset, so the first call that has index entries still reads or
    // derives it.
    if (index.empty()) return {};
    if (!cached) {
        auto path = list_path();
        if (!path) {
            // An empty but set list: later calls neither look for the folder again nor derive
            // anything.
            cached.emplace();
        } else if (auto bytes = base::file::read_regular(*path, max_list_bytes)) {
            // A file that can be read is taken as it stands, even when it yields no identifier;
            // only a failed read leads to deriving.
            cached = parse_list(*bytes);
        } else {
            cached = derive(config, library);
            std::string shown;
            for (const std::string& id : *cached) shown += (shown.empty() ? "" : ", ") + id;
            VLOG_INFO(LOG_TARGET, "dictionaries to restore after upgrade", log::field("list", shown));
            save_list(*cached);
        }
    }
    // Changes the cached list only. The file keeps these identifiers until the next save_list, and
    // they are dropped again after the next read.
    std::erase_if(*cached, [&](const std::string& id) { return is_installed(library, id); });
    std::vector<dict_index::DictEntry> out;
    for (const std::string& id : *cached) {
        auto found = std::find_if(index.begin(), index.end(), [&](const dict_index::DictEntry& e) { return e.id == id; });
        // An identifier the index does not hold is passed over but stays on the cached list, so a
        // later index can still supply it.
        if (found != index.end()) out.push_back(*found);
    }
    return out;
}

void finished(std::optional<std::vector<std::string>>& cached, std::string_view id) {
    if (!cached) return;
    auto it = std::find(cached->begin(), cached->end(), id);
    // An ordinary download that was never on the list causes no write.
    if (it == cached->end()) return;
    cached->erase(it);
    save_list(*cached);
}

}  // namespace veltrana::settings::jobs::restore
