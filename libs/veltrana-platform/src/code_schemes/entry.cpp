/*
 * Loads one code scheme: its main table, any extra word dictionaries merged into that table, and
 * the settings the scheme entry carries. Both kinds of file go through read_code_table, which
 * accepts either a dictionary container or plain text. A main table that cannot be read fails the
 * whole load, while an unreadable extra dictionary costs only its own words.
 */
#include "veltrana-platform/code_schemes/entry.hpp"

#include "scheme/files.hpp"
#include "veltrana-base/log/log.hpp"

// The log macros take the target as a literal.
#define LOG_TARGET "veltrana_platform::code_schemes::entry"

namespace veltrana::platform::code_schemes::entry {

namespace fs = std::filesystem;
namespace log = base::log;
namespace files = scheme::files;
using base::err;

scheme::Opened<scheme::CodeTable> read_code_table(const fs::path& path) {
    return files::open_container_or_text<scheme::CodeTable>(
        path,
        [](const scheme::DictionaryKinds& kinds, const fs::path& p) -> scheme::Opened<scheme::CodeTable> {
            // For a container, the code table is the text in its TEXT section, so both forms end
            // in the same parser.
            auto container = kinds.open_container(p, scheme::code_table_kind);
            if (!container) return err(std::move(container).error());
            auto text = (*container)->text_section("TEXT");
            if (!text) return err(std::move(text).error());
            return kinds.parse_code_table(*text);
        },
        [](const scheme::DictionaryKinds& kinds, std::string_view text) { return kinds.parse_code_table(text); });
}

base::Result<LoadedScheme, std::string> load(const SchemeEntry& entry) {
    auto table = read_code_table(entry.table);
    if (!table) return err(std::move(table).error());
    for (const auto& path : entry.code_dicts) {
        auto words = read_code_table(path);
        if (!words) {
            VLOG_WARN(LOG_TARGET, "failed to read code words dictionary, skipped", log::field("file", path.string()),
                      log::field("error", words.error()));
            continue;
        }
        (*table)->merge(**words);
    }
    LoadedScheme loaded;
    loaded.scheme_key = entry.id == "wubi86" ? "wubi" : entry.id;
    // A length of 0 counts as unset. The table is asked only after the merges, so its answer
    // covers the added words too, and before it is moved into the result below.
    loaded.full_code_len = entry.code_length && *entry.code_length != 0 ? *entry.code_length : (*table)->full_code_len();
    loaded.table = std::move(*table);
    loaded.auto_commit = entry.auto_commit;
    loaded.top = entry.top;
    loaded.wubi86_phrases = entry.phrase_rule == "wubi86";
    return loaded;
}

}  // namespace veltrana::platform::code_schemes::entry
