/*
 * Finds out which files changed since the last look and brings the running server in line with
 * them. ReloadState::create records the starting stamps, and check_for_changes, called repeatedly
 * with the current time, compares against them about once a second. Changed data files start
 * background loads, which a later call collects; a changed config goes through apply_config, which
 * compares several sections with the copies in ReloadState to avoid needless restarts and loads.
 * Stamps are stored as soon as a change is seen, so one change triggers one reaction.
 */
#include "dispatch/reload/reload.hpp"

#include "assembly/glossary.hpp"
#include "clipboard/clipboard_process.hpp"
#include "dispatch/reload/stamps.hpp"
#include "options/engine_options.hpp"
#include "startup/engine_settings.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/mmap/mapped_file.hpp"
#include "veltrana-platform/config/file.hpp"

#include <memory>
#include <utility>

namespace veltrana::server::dispatch {

namespace fs = std::filesystem;
namespace cfg = platform::config;
namespace log = base::log;

namespace reload {

namespace {

// Replaces the options as a whole, but resets input modes and redraws the candidate window only
// when the settings behind them differ.
void apply_options(DispatchState& s, const cfg::Config& config) {
    options::EngineOptions fresh = options::engine_options_from_config(config);
    const options::EngineOptions& old = s.options;
    // Saving an unrelated setting must not switch the language someone is typing in, so the
    // current modes are dropped only when one of these three changes.
    if (fresh.english_mode != old.english_mode || fresh.default_english != old.default_english ||
        fresh.remember_mode_per_app != old.remember_mode_per_app) {
        // With english_mode off the result is false even if default_english is true.
        s.english = fresh.english_mode ? fresh.default_english : false;
        s.vietnamese = false;
        s.app_modes.clear();
        for (auto& [id, session] : s.sessions) {
            session.english.reset();
            session.vietnamese.reset();
        }
    }
    // This value is computed from the theme files, not from the config. Without the copy, the next
    // theme check would compare against a lost fingerprint.
    fresh.user_themes_fingerprint = old.user_themes_fingerprint;
    // Must come before the move below: `old` refers to s.options itself, so afterwards it would
    // show the new values.
    const bool appearance_changed = appearance_of(fresh) != appearance_of(old);
    s.options = std::move(fresh);
    // A grid row has meaning only in the horizontal layout with one of the two grid options on. A
    // vertical layout with horizontal_grid set still gives false and drops the row.
    const bool grid = s.options.layout == cfg::LayoutMode::Horizontal &&
                      (s.options.horizontal_grid || s.options.grid_page_keys);
    if (!grid) s.grid_row.reset();
    if (appearance_changed) s.candidate_ui->apply_appearance(appearance_of(s.options));
}

void apply_model_section(DispatchState& s, const cfg::LocalModelConfig& model) {
    // A copy, not a reference, because the next statement overwrites the settings it is compared
    // with.
    const rescore::ModelSettings old = s.model_settings;
    s.model_settings = model;
    // Set ahead of the early return, so a change of tier alone takes effect without loading the
    // model again.
    s.engine.choice_tier = static_cast<std::uint8_t>(model.tavun_tier);
    if (old.enabled == model.enabled && old.name == model.name) return;
    // A load still running was for the old choice; its result is dropped.
    s.model_load.reset();
    // The old models go at once, so the engine works without either until the requested load
    // delivers, or for good when the model is disabled.
    s.engine.set_rescoring_model(nullptr);
    s.engine.set_choice_model(nullptr);
    s.trigger_at.reset();
    s.requests_sent_at.reset();
    if (model.enabled) s.request_model_load();
}

// The listing again, unless the watch shows that none of the folders it
// reads and none of the files it found changed; none then.
template <class Folders, class List>
std::optional<StampList> relisted(FolderWatch& watch, Folders folders, List list) {
    // The two callables run only past this point, so an unchanged watch costs metadata reads but
    // no listing. Before the first listing the watch reports a change, so the first check lists
    // everything.
    if (watch.unchanged()) return std::nullopt;
    // The folders are looked at before they are listed: a change made
    // during the listing shows at the next check.
    watch.watch(folders());
    StampList listed = list();
    watch.found(listed);
    // An empty list is a real answer, meaning that no files were found, and differs from none. The
    // caller still has to compare the list with its stored stamps, since a touched folder may list
    // the same files.
    return listed;
}

}  // namespace

// The engine settings, the input scheme and the options are applied on every call; the cloud
// clients, learning language, dictionaries and code tables only when their section differs from
// the copy in ReloadState. Each comparison has to come before its copy is updated.
void apply_config(DispatchState& s, const cfg::Config& config) {
    ReloadState& watch = s.reload;
    clipboard_process::start_clipboard_app(config.clipboard.enabled);
    apply_settings_before_scheme(s.engine, config);
    s.apply_input_scheme(config);
    startup::apply_engine_fields(s.engine, config);
    apply_options(s, config);
    s.refresh_status_bar();
    apply_model_section(s, config.model);
    watch.update_settings = config.update;

    if (cloud_restart_needed(watch.predict, config.predict)) {
        apply_cloud_predict(s, config.predict, usage_file_path(watch.data_locations.user_dirs));
    }
    watch.predict = config.predict;

    const LearningLanguage language = assembly::learning_language(config.general);
    // The new language is stored only when applying it succeeded. After a failure the old value
    // stays, so the next apply_config sees a difference and tries again.
    if (language != watch.learning_language &&
        apply_learning_language(s, language, watch.resource_folder, watch.data_locations.user_dirs)) {
        watch.learning_language = language;
    }

    if (config.dictionaries != watch.dictionaries) {
        // Stored first because start_extra_dictionary_reload reads the settings from here, not
        // from `config`.
        watch.dictionaries = config.dictionaries;
        start_extra_dictionary_reload(s);
        // These two switches act at once on the installed dictionaries, without waiting for the
        // load just started.
        s.engine.set_disabled_dictionary_list(config.dictionaries.disabled);
        s.engine.set_base_dictionary_enabled(config.dictionaries.base);
    }

    if (config.aux_code != watch.aux_code) {
        watch.aux_code = config.aux_code;
        reload_aux_tables(s);
    }
    VLOG_INFO("veltrana_server::dispatch::reload", "配置已热加载");
}

// Finished loads are collected on every call, ahead of the one-second limit, so a result is not
// held back by it. Without a config path that is all this does.
void check_for_changes(DispatchState& s, Clock::time_point now) {
    collect_background_loads(s);
    ReloadState& watch = s.reload;
    if (!watch.config_path) return;
    // With the last check at 10.0 s, a call at 10.4 s stops here and one at 11.0 s goes on.
    if (now - watch.last_check < std::chrono::seconds(1)) return;
    watch.last_check = now;

    if (watch.update_checker) watch.update_checker->maybe_check(update::settings_of(watch.update_settings));

    const DataLocations& locations = watch.data_locations;
    // A data file shortened in place under its mapping reads as zeros from
    // then on: what can be loaded again while running is, whether or not
    // its folder's listing shows the change.
    bool damaged = false;
    GroundParts ground;
    for (const std::string& path : base::mmap::take_damaged_paths()) {
        VLOG_WARN("veltrana_server::dispatch::reload", "数据文件在使用中被就地改写，先按空文件处理，重新读取",
                  log::field("file", path));
        const GroundParts part = state::part_of(locations.ground, path);
        if (part.any()) {
            // Damaged parts are merged with those whose stamps changed, so that a single load
            // covers both.
            ground |= part;
        } else {
            // The path is not matched to a dictionary or a code table, so both kinds are loaded
            // again below.
            damaged = true;
        }
    }
    // No folder listing covers the ground files: their own stamps show a
    // replacement, a few metadata reads a second.
    GroundStamps ground_stamps = state::ground_stamps(locations.ground);
    ground |= state::changed_parts(watch.ground_stamps, ground_stamps);
    // Stored whether or not the load succeeds: a file the loader refuses is not tried again until
    // its stamps change once more.
    watch.ground_stamps = std::move(ground_stamps);
    if (ground.any()) start_ground_reload(s, ground);

    std::optional<StampList> dictionaries =
        relisted(watch.dictionary_watch, [&] { return state::dictionary_folders(locations); },
                 [&] { return state::dictionary_stamps(locations); });
    if ((dictionaries && *dictionaries != watch.dictionary_stamps) || damaged) {
        if (dictionaries) watch.dictionary_stamps = std::move(*dictionaries);
        start_extra_dictionary_reload(s);
    }
    // This also refreshes code_table_stamps, so the table comparison further down does not start a
    // second load for the same files.
    if (damaged) reload_aux_tables(s);

    std::optional<StampList> glossaries =
        relisted(watch.glossary_watch, [&] { return state::glossary_folders(locations); },
                 [&] { return state::glossary_stamps(locations); });
    if (glossaries && *glossaries != watch.glossary_stamps) {
        watch.glossary_stamps = std::move(*glossaries);
        const auto en_zh =
            assembly::find_glossary(watch.resource_folder, state::downloads_folder(locations), core::Language::Chinese);
        install_en_zh_glossary(s, en_zh);
        LearningLanguage language = watch.learning_language;
        // The config is read afresh because a change to it is handled only further down. If it
        // cannot be read, the language in use is kept.
        if (auto config = cfg::load(*watch.config_path)) language = assembly::learning_language(config->general);
        // Called even for an unchanged language, unlike in apply_config, because here the glossary
        // files themselves are what changed.
        if (apply_learning_language(s, language, watch.resource_folder, locations.user_dirs)) watch.learning_language = language;
    }

    if (locations.user_dirs && !watch.themes_watch.unchanged()) {
        const fs::path themes = locations.user_dirs->custom_dir() / "themes";
        // As in relisted, the folders are stamped before their files are listed, so a change made
        // in between shows at the next check.
        watch.themes_watch.watch(state::theme_folders(themes));
        watch.themes_watch.found(state::theme_file_stamps(themes));
        const std::uint64_t fingerprint = state::user_themes_fingerprint(themes);
        if (fingerprint != s.options.user_themes_fingerprint) {
            s.options.user_themes_fingerprint = fingerprint;
            s.candidate_ui->apply_appearance(appearance_of(s.options));
        }
    }

    // Read before the file is loaded: a save that lands in between has a newer time and is picked
    // up by the next check. A deleted file has no time, which also counts as a change.
    const auto modified = state::modified_time(*watch.config_path);
    const bool config_changed = modified != watch.config_modified;
    watch.config_modified = modified;

    std::optional<StampList> tables =
        relisted(watch.code_table_watch, [&] { return state::code_table_folders(locations); },
                 [&] { return state::code_table_stamps(locations); });
    const bool tables_changed = tables && *tables != watch.code_table_stamps;
    if (tables) watch.code_table_stamps = std::move(*tables);

    std::optional<StampList> code_dicts =
        relisted(watch.code_dict_watch, [&] { return state::code_dict_folders(locations); },
                 [&] { return state::code_dict_stamps(locations); });
    const bool code_dicts_changed = code_dicts && *code_dicts != watch.code_dict_stamps;
    if (code_dicts) watch.code_dict_stamps = std::move(*code_dicts);

    // Started before the config is applied. If the new config also changes the aux_code section,
    // apply_config starts another load, which replaces this one.
    if (tables_changed) reload_aux_tables(s);

    if (config_changed) {
        // A missing file reads as the defaults.
        auto config = cfg::load(*watch.config_path);
        if (!config) {
            // The new modification time is stored: the same broken file is
            // reported once, and the next save of it is read again.
            VLOG_ERROR("veltrana_server::dispatch::reload", "配置热加载解析失败，保持原配置",
                       log::field("error", config.error().to_string()));
            return;
        }
        // Applies the input scheme as well, which is why changed code dictionaries need a branch
        // of their own only when the config stayed the same.
        apply_config(s, *config);
    } else if (code_dicts_changed) {
        if (auto config = cfg::load(*watch.config_path)) s.apply_input_scheme(*config);
    }
}

// `applied` is the config the engine already runs with. Recording it together with the present
// file stamps makes the first check react only to later changes.
ReloadState::Created ReloadState::create(std::optional<fs::path> config_path, const cfg::Config& applied,
                                         fs::path resource_folder, DataLocations locations, Clock::time_point now) {
    Created created;
    ReloadState& watch = created.state;
    // The path is used here before the next statement moves it away; likewise the stamps below are
    // taken before `locations` is moved.
    watch.config_modified = config_path ? state::modified_time(*config_path) : std::nullopt;
    watch.config_path = std::move(config_path);
    watch.resource_folder = std::move(resource_folder);
    watch.code_table_stamps = state::code_table_stamps(locations);
    watch.code_dict_stamps = state::code_dict_stamps(locations);
    watch.dictionary_stamps = state::dictionary_stamps(locations);
    watch.glossary_stamps = state::glossary_stamps(locations);
    watch.ground_stamps = state::ground_stamps(locations.ground);
    if (locations.user_dirs) {
        watch.update_checker.emplace(update::state_file_path(*locations.user_dirs), update::built_in_version);
    }
    watch.data_locations = std::move(locations);
    watch.predict = applied.predict;
    watch.dictionaries = applied.dictionaries;
    watch.aux_code = applied.aux_code;
    watch.update_settings = applied.update;
    watch.learning_language = assembly::learning_language(applied.general);
    created.learning_language = watch.learning_language;
    // Counting from now puts the first full check at least a second after creation.
    watch.last_check = now;
    return created;
}

}  // namespace reload

}  // namespace veltrana::server::dispatch
