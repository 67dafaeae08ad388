/*
 * Gathers the dictionaries shipped with the program and opens them for reference. The base
 * dictionary's path goes first, then those listed in the dicts folder, without the tables that
 * belong to the emoji and panel features. Loading keeps that order.
 */
#include "veltrana-settings-ui/reference.hpp"

#include <string>
#include <string_view>

#include "veltrana-base/log/log.hpp"
#include "veltrana-core/emoji/builtin.hpp"
#include "veltrana-core/panel/catalog.hpp"
#include "veltrana-platform/library_entry.hpp"
#include "veltrana-settings-ui/resources.hpp"

#define LOG_TARGET "veltrana_settings::reference"

namespace veltrana::settings_ui {

namespace log = base::log;

std::vector<dictionary::Dictionary> reference_dictionaries() {
    std::vector<std::filesystem::path> paths;
    // A missing base file or folder is no error: it adds no paths, and the result may be empty.
    if (auto base = resources_dir("data/generated/dict.vt")) paths.push_back(*base);
    if (auto dicts = resources_dir("data/generated/dicts")) {
        for (const platform::library::Listed& f : platform::library::dictionary_files(*dicts)) {
            if (!is_feature_table(f.path)) paths.push_back(f.path);
        }
    }
    std::vector<dictionary::Dictionary> out;
    for (const std::filesystem::path& path : paths) {
        auto dict = dictionary::Dictionary::load(path);
        if (!dict) {
            VLOG_WARN(LOG_TARGET, "参考词库打不开", log::field("path", path.string()),
                      log::field("error", dict.error().to_string()));
            // One unreadable file costs only itself, so positions in the result need not match
            // those in paths.
            continue;
        }
        out.push_back(std::move(*dict));
    }
    return out;
}

// The emoji and symbol-panel features read their tables in formats of their
// own: they are no dictionaries one can switch, and opening them as such only
// fails.
bool is_feature_table(const std::filesystem::path& path) {
    namespace emoji = core::emoji;
    // Only the file name counts, compared exactly, so a table is recognised in whichever folder it
    // lies.
    const std::string name = path.filename().string();
    for (std::string_view table : {core::panel::catalog_file, core::panel::keywords_file, emoji::builtin_emoji_file,
                                   emoji::builtin_symbols_file, emoji::builtin_kaomoji_file, emoji::symbol_pinyin_file,
                                   emoji::emoji_zh_file, emoji::emoji_en_file}) {
        if (name == table) return true;
    }
    return false;
}

}  // namespace veltrana::settings_ui
