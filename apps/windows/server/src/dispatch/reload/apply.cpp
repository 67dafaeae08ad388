/*
 * Loads extra dictionaries and auxiliary code tables again and puts them into the running engine.
 * A load copies its inputs out of the reload state and works from those copies on its own thread,
 * while the reload state keeps the pending end. Once the result is sent, the thread calls the
 * waker, and collect_background_loads moves the result into the engine. If no thread starts, the
 * same load runs in place and the caller waits. The other functions supply the file locations and
 * the settings steps that the change check and apply_config build on.
 */
#include "dispatch/reload/reload.hpp"

#include "assembly/assemble.hpp"

#include "dispatch/reload/stamps.hpp"
#include "options/engine_options.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/case.hpp"
#include "veltrana-platform/config/model.hpp"
#include "veltrana-platform/config/phrases.hpp"
#include "veltrana-platform/extra_dictionaries.hpp"
#include "veltrana-platform/scheme/real_kinds.hpp"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace veltrana::server::dispatch::reload {

namespace fs = std::filesystem;
namespace cfg = platform::config;
namespace log = base::log;

namespace {

void install_aux_tables(core::engine::Engine& engine, AuxTables tables) {
    // The count is read before the next statement moves the tables away.
    VLOG_INFO("veltrana_server::dispatch::reload", "辅码码表已重装", log::field("count", tables.size()));
    engine.set_aux_code_tables(std::move(tables));
}

}  // namespace

// The waker is copied into the callback, which runs on the load thread and so holds no reference
// to the engine. The outcome of wake() is ignored: the result is already in its channel and waits
// there for the next collect_background_loads.
std::function<void()> waker_of(const core::engine::Engine& engine) {
    return [waker = engine.model_waker] { (void)waker.wake(); };
}

DataLocations data_locations(const assembly::AssemblyInputs& inputs) {
    DataLocations out;
    out.user_dirs = inputs.user_dirs;
    out.generated_dicts = inputs.generated_dicts;
    out.generated_codes = inputs.generated_codes;
    out.generated_schemes = inputs.generated_schemes;
    out.ground.main_dictionary = inputs.dictionary_path;
    out.ground.english_words = inputs.english_words;
    out.ground.bigram_model = inputs.language_model;
    // Left unset without a trigram source, which makes reload_models load the bigram model
    // instead.
    if (inputs.trigram) out.ground.trigram_model = inputs.trigram->model;
    return out;
}

namespace state {

// Runs on the load thread, or on the caller's when none starts, so it works from its arguments
// alone. The log line is written before the engine holds the dictionaries, and an abandoned load
// writes it too.
ExtraDictionaries reload_extra_dictionaries(const DataLocations& locations, const cfg::DictionariesConfig& dictionaries) {
    std::vector<fs::path> folders;
    if (locations.user_dirs) {
        const auto dirs = locations.user_dirs->dictionary_dirs();
        folders.assign(dirs.begin(), dirs.end());
    }
    ExtraDictionaries out =
        assembly::engine_dictionaries(platform::extra_dictionaries::load_all(locations.generated_dicts, folders, dictionaries));
    VLOG_INFO("veltrana_server::dispatch::reload::state", "附加词库已热重装", log::field("count", out.size()));
    return out;
}

platform::code_tables::AuxFolders code_table_sources(const DataLocations& locations) {
    platform::code_tables::AuxFolders folders;
    folders.builtin_codes = locations.generated_codes;
    folders.builtin_schemes = locations.generated_schemes;
    // Without user directories only the two built-in folders are filled in.
    if (locations.user_dirs) {
        folders.user_codes = locations.user_dirs->custom_codes_dir();
        folders.custom = locations.user_dirs->custom_dir();
    }
    return folders;
}

AuxTables load_aux_tables(const DataLocations& locations, const cfg::AuxCodeConfig& aux_code) {
    return assembly::engine_aux_tables(platform::code_tables::load_aux_table(code_table_sources(locations), aux_code));
}

}  // namespace state

// watch.dictionaries must hold the new settings before this call, since the load copies them from
// there. A change made during the load does not reach the running thread; it takes another call,
// whose load replaces this one.
void start_extra_dictionary_reload(DispatchState& s) {
    ReloadState& watch = s.reload;
    auto pending = background::start<ExtraDictionaries>(
        load_thread,
        [locations = watch.data_locations, dictionaries = watch.dictionaries] {
            return state::reload_extra_dictionaries(locations, dictionaries);
        },
        waker_of(s.engine));
    if (pending) {
        // An older load still running read older settings; its result goes.
        watch.dictionary_load.emplace(std::move(*pending));
        return;
    }
    // Without a thread the keys wait for this one load, as they would have
    // to for any other way of reading it.
    watch.dictionary_load.reset();
    s.engine.set_extra_dictionaries(state::reload_extra_dictionaries(watch.data_locations, watch.dictionaries));
}

// The stamps are stored before the load starts, so a file changed while it is being read differs
// from them and is loaded again by a later check. Without a config path nothing is loaded.
void reload_aux_tables(DispatchState& s) {
    ReloadState& watch = s.reload;
    if (!watch.config_path) return;
    // Taken now, so that the next check does not fire again for these files.
    watch.code_table_stamps = state::code_table_stamps(watch.data_locations);
    auto pending = background::start<AuxTables>(
        load_thread,
        [locations = watch.data_locations, aux_code = watch.aux_code] {
            return state::load_aux_tables(locations, aux_code);
        },
        waker_of(s.engine));
    if (pending) {
        watch.aux_table_load.emplace(std::move(*pending));
        return;
    }
    // An older load still pending would otherwise deliver its tables later and replace the ones
    // installed here.
    watch.aux_table_load.reset();
    install_aux_tables(s.engine, state::load_aux_tables(watch.data_locations, watch.aux_code));
}

// Never waits: a load still running stays pending and the engine keeps what it has.
void collect_background_loads(DispatchState& s) {
    ReloadState& watch = s.reload;
    if (watch.dictionary_load) {
        std::optional<ExtraDictionaries> loaded;
        const auto outcome = watch.dictionary_load->take(loaded);
        // Lost ends the load as Ready does, but leaves `loaded` empty, so nothing is installed.
        // The result was moved out by take(), so dropping the pending end first does not harm it.
        if (outcome != background::Pending<ExtraDictionaries>::State::Running) watch.dictionary_load.reset();
        if (loaded) s.engine.set_extra_dictionaries(std::move(*loaded));
    }
    if (watch.aux_table_load) {
        std::optional<AuxTables> loaded;
        const auto outcome = watch.aux_table_load->take(loaded);
        if (outcome != background::Pending<AuxTables>::State::Running) watch.aux_table_load.reset();
        if (loaded) install_aux_tables(s.engine, std::move(*loaded));
    }
    collect_ground_load(s);
}

// Blocks until the pending loads have ended. wait() keeps each result inside its Pending, so the
// collection below finds it and installs it at once.
void finish_background_loads(DispatchState& s) {
    if (s.reload.dictionary_load) s.reload.dictionary_load->wait();
    if (s.reload.aux_table_load) s.reload.aux_table_load->wait();
    if (s.reload.ground_load) s.reload.ground_load->wait();
    collect_background_loads(s);
}

// apply_config stores the new settings whether or not this returns true. A setting missing from
// this comparison would therefore change without the running clients ever being restarted for it.
// One difference is enough: a timeout_ms going from 3000 to 5000 returns true with all else equal.
bool cloud_restart_needed(const cfg::PredictConfig& a, const cfg::PredictConfig& b) {
    // The key is part of what the clients were started with: a new key that
    // left them running would keep sending the old one.
    return a.base_url != b.base_url || a.model != b.model || a.timeout_ms != b.timeout_ms ||
           a.debounce_ms != b.debounce_ms || a.min_interval_ms != b.min_interval_ms || a.enabled != b.enabled ||
           a.automatic != b.automatic || a.sentence != b.sentence ||
           a.vocabulary_translation != b.vocabulary_translation || a.api_key != b.api_key ||
           a.api_key_env != b.api_key_env;
}

void apply_settings_before_scheme(core::engine::Engine& engine, const cfg::Config& config) {
    engine.set_fuzzy_rules(config.fuzzy);
    // A returned problem is only logged; the caller goes on with the rest of the settings.
    if (auto problem = engine.set_custom_phrases(cfg::phrases::custom_phrases(config))) {
        VLOG_WARN("veltrana_server::dispatch::reload", "自定义短语配置未应用，保持原短语", log::field("error", *problem));
    }
}


}  // namespace veltrana::server::dispatch::reload
