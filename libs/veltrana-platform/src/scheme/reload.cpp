/*
 * Finds out which data changed since the last check and gives the engine only what needs loading
 * again. ReloadWatch remembers file stamps and the related settings, and compares them with fresh
 * ones on each check. apply_data runs the check, reloads the extra dictionaries and the aux table
 * where flagged, and then lets slot::apply bring the schemes up to date.
 */
#include "veltrana-platform/scheme/reload.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-platform/code_schemes.hpp"
#include "veltrana-platform/extra_dictionaries.hpp"

// The log macros take the target as a literal.
#define LOG_TARGET "veltrana_platform::scheme::reload"

namespace veltrana::platform::scheme {

namespace {

// Stores the new value and tells whether it differs from the stored one.
template <class T>
bool update(T& stored, T fresh) {
    // Compared before the move, which would leave nothing in fresh to compare with.
    bool changed = !(stored == fresh);
    stored = std::move(fresh);
    return changed;
}

}  // namespace

DataChanges ReloadWatch::check(const config::Config& config, const DataFolders& folders) {
    std::vector<std::vector<FileStamp>> listings;
    // Each folder keeps its own list, so the order of the folders counts in the comparison too.
    for (const auto& folder : folders.user_dicts) listings.push_back(extra_dictionaries::list(folder));
    if (folders.glossaries) listings.push_back(extra_dictionaries::list(*folders.glossaries));

    DataChanges changes;
    // Every field is updated, so no || that would skip the later ones.
    changes.extra_dictionaries = update(dictionary_listings_, std::move(listings));
    changes.extra_dictionaries |= update(domains_, config.dictionaries.domains);
    changes.extra_dictionaries |= update(disabled_dictionaries_, config.dictionaries.disabled);
    changes.aux_table = update(aux_stamps_, code_tables::aux_source_stamps(folders.aux.user_codes, folders.aux.custom));
    changes.aux_table |= update(aux_scheme_, config.aux_code.scheme);
    changes.aux_table |= update(aux_disabled_, config.aux_code.disabled);
    std::vector<FileStamp> code_dicts;
    // Without a custom folder the list stays empty, so losing a folder that had dictionaries
    // counts as a change.
    if (folders.aux.custom) code_dicts = code_schemes::code_dict_stamps(code_schemes::code_dicts_dir(*folders.aux.custom));
    changes.code_dicts = update(code_dict_stamps_, std::move(code_dicts));

    // The first check reports everything as changed, even when the fresh values equal the empty
    // initial ones; otherwise nothing would be loaded at the start.
    if (!started_) changes = {true, true, true};
    started_ = true;
    return changes;
}

DataChanges apply_data(ReloadWatch& watch, SchemeSlot& slot, EngineTarget& engine, const config::Config& config,
                       const DataFolders& folders) {
    // Must be read before check, which sets the started flag; it keeps the first load from being
    // logged as a reload.
    bool reloading = watch.started();
    DataChanges changes = watch.check(config, folders);
    if (changes.extra_dictionaries) {
        engine.set_extra_dictionaries(
            extra_dictionaries::load_all(folders.bundled_dicts, folders.user_dicts, config.dictionaries));
        if (reloading) VLOG_INFO(LOG_TARGET, "附加词库已热重装");
    }
    if (changes.aux_table) {
        engine.set_aux_code_tables(code_tables::load_aux_table(folders.aux, config.aux_code));
        if (reloading) VLOG_INFO(LOG_TARGET, "辅码码表已重装");
    }
    // Runs whatever the flags say, because it compares schemes and table stamps by itself.
    slot::apply(slot, engine, config, folders.aux.custom, folders.aux.builtin_schemes);
    return changes;
}

}  // namespace veltrana::platform::scheme
