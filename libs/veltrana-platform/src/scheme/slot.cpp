/*
 * Brings the engine in line with the configured schemes and records in the SchemeSlot what it now
 * holds. apply handles the pinyin side first, then the shape code, and last decides whether
 * phonetic input stays on. Each side compares the wanted scheme with the slot, so repeated calls
 * with nothing changed do not load tables again. The slot must therefore match the engine after
 * each path, including the failing ones.
 */
#include "veltrana-platform/scheme/slot.hpp"

#include <algorithm>
#include <system_error>

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-platform/code_schemes/entry.hpp"
#include "veltrana-platform/config/model.hpp"

// The log macros take the target as a literal.
#define LOG_TARGET "veltrana_platform::scheme::slot"

namespace veltrana::platform::scheme {

namespace fs = std::filesystem;
namespace log = base::log;
using config::SchemeChoice;

CodeStamp code_stamp(const fs::path& path) {
    std::error_code time_error, size_error;
    auto modified = fs::last_write_time(path, time_error);
    auto size = fs::file_size(path, size_error);
    // Both reads must succeed; a time without a size, or the reverse, gives the default stamp.
    if (time_error || size_error) return {};
    return {true, modified, size};
}

namespace slot {

namespace {

bool same_user_scheme(const shuangpin_schemes::SchemeEntry& a, const shuangpin_schemes::SchemeEntry& b) {
    if (a.id != b.id || a.name != b.name || a.meta != b.meta) return false;
    // The first test covers one shared layout and two missing ones. Otherwise both must exist and
    // have equal contents, so a layout read anew from an unchanged file still counts as the same.
    return a.layout == b.layout || (a.layout && b.layout && *a.layout == *b.layout);
}

void apply_shuangpin(SchemeSlot& slot, EngineTarget& engine, const config::Config& config, SchemeChoice choice,
                     const std::optional<fs::path>& custom, const std::optional<fs::path>& builtin) {
    if (choice != SchemeChoice::UserShuangpin) {
        auto code = static_cast<std::size_t>(choice);
        // The enumerator's value is the index itself: 0 to 8 are passed on, and anything above
        // gives nullopt.
        engine.set_shuangpin_scheme(code <= 8 ? std::optional<std::size_t>(code) : std::nullopt);
        // The engine no longer has the user layout, so the slot must forget it. If it stayed,
        // choosing the same user scheme again would look unchanged and the layout would not be
        // set.
        slot.shuangpin.reset();
        return;
    }
    std::string_view id = base::text::trim(config.general.scheme);
    auto entry = shuangpin_schemes::find(id, custom, builtin);
    if (!entry) {
        VLOG_WARN(LOG_TARGET, "选了双拼方案但找不到，按全拼输入", log::field("id", id));
        engine.set_shuangpin_scheme(std::nullopt);
        slot.shuangpin.reset();
        return;
    }
    if (slot.shuangpin && same_user_scheme(*slot.shuangpin, *entry)) return;
    VLOG_INFO(LOG_TARGET, "双拼方案已载入", log::field("id", id));
    // The layout is read from entry before the next line moves entry into the slot.
    engine.set_shuangpin_layout(entry->layout);
    slot.shuangpin = std::move(entry);
}

// The configured shape-code scheme as it should be in force, with its
// disabled code-words dictionaries dropped and the configuration's rules.
std::optional<code_schemes::SchemeEntry> wanted_code_scheme(const config::Config& config,
                                                            const std::optional<fs::path>& custom,
                                                            const std::optional<fs::path>& builtin) {
    auto id = config::general::code_scheme(config.general);
    if (!id) return std::nullopt;
    auto entry = code_schemes::find(*id, custom, builtin);
    if (!entry) {
        VLOG_WARN(LOG_TARGET, "选了形码方案但找不到，仍按拼音输入", log::field("id", *id));
        return std::nullopt;
    }
    const auto& disabled = config.dictionaries.disabled;
    // Matched by file name without folder and extension: "words" in the disabled list drops
    // "/a/words.txt". As the list is cut before same_tables compares it, switching a dictionary on
    // or off leads to a reload.
    std::erase_if(entry->code_dicts, [&](const fs::path& p) {
        return std::find(disabled.begin(), disabled.end(), p.stem().string()) != disabled.end();
    });
    if (auto rules = config.code.find(entry->id); rules != config.code.end()) {
        // Only the options present in the configuration replace the scheme's own values;
        // auto_commit and top are independent of each other.
        if (rules->second.auto_commit) entry->auto_commit = *rules->second.auto_commit;
        if (rules->second.top) entry->top = *rules->second.top;
    }
    return entry;
}

// Whether the tables in force were read from exactly these files as they are now.
bool same_tables(const code_schemes::SchemeEntry& a, const code_schemes::SchemeEntry& b) {
    // auto_commit and top are left out on purpose of this test: apply_code can pass them to the
    // engine without reading the tables again.
    return a.id == b.id && a.table == b.table && a.code_dicts == b.code_dicts && a.code_length == b.code_length &&
           a.phrase_rule == b.phrase_rule;
}

// True when a shape-code table is in force afterwards.
bool apply_code(SchemeSlot& slot, EngineTarget& engine, const config::Config& config,
                const std::optional<fs::path>& custom, const std::optional<fs::path>& builtin) {
    auto entry = wanted_code_scheme(config, custom, builtin);
    if (!entry) return false;
    // Stamps are taken before loading, so a file that changes during the load keeps its older
    // stamp and is read again on the next apply. The table comes first, then the dictionaries in
    // their order, and the comparison goes by position.
    std::vector<CodeStamp> stamps{code_stamp(entry->table)};
    for (const auto& p : entry->code_dicts) stamps.push_back(code_stamp(p));

    // The engine is asked as well, since a slot that remembers a scheme is of no use if the engine
    // has no table.
    if (slot.code && engine.has_code_scheme() && same_tables(*slot.code, *entry) && slot.code_stamps == stamps) {
        engine.set_code_commit_rules(entry->auto_commit, entry->top);
        slot.code = std::move(entry);
        slot.code_stamps = std::move(stamps);
        return true;
    }
    auto loaded = code_schemes::entry::load(*entry);
    if (!loaded) {
        VLOG_ERROR(LOG_TARGET, "形码码表读不了，仍按拼音输入", log::field("error", loaded.error()),
                   log::field("table", entry->table.string()));
        // The slot still holds the former scheme at this point; returning false makes apply clear
        // both it and the engine.
        return false;
    }
    VLOG_INFO(LOG_TARGET, "形码方案已载入", log::field("id", entry->id), log::field("table", entry->table.string()),
              log::field("words", entry->code_dicts.size()), log::field("entries", loaded->table->entry_count()));
    // Comes after the log line, which still reads the entry count from loaded.
    engine.set_code_scheme(std::move(*loaded));
    slot.code = std::move(entry);
    slot.code_stamps = std::move(stamps);
    return true;
}

}  // namespace

void apply(SchemeSlot& slot, EngineTarget& engine, const config::Config& config,
           const std::optional<fs::path>& custom, const std::optional<fs::path>& builtin) {
    SchemeChoice choice = config::general::pinyin_scheme(config.general);
    apply_shuangpin(slot, engine, config, choice, custom, builtin);
    engine.set_zhuyin(choice == SchemeChoice::Zhuyin);
    // False means no shape code is configured, its scheme was not found or its tables could not be
    // loaded. The three are treated alike, and an earlier table is taken out of force.
    if (!apply_code(slot, engine, config, custom, builtin)) {
        slot.code.reset();
        slot.code_stamps.clear();
        engine.set_code_scheme(std::nullopt);
    }
    // Shape code only, but no table in force: pinyin stays on rather than
    // leaving the user with no input at all.
    engine.set_phonetic_enabled(!slot.code || choice != SchemeChoice::Off);
}

}  // namespace slot

}  // namespace veltrana::platform::scheme
