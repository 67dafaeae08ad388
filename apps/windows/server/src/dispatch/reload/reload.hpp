#pragma once
// Applying configuration and data changes while the engine process runs.
// dispatch::reload::check_for_changes (declared with the dispatch state)
// calls these; start-up uses data_locations with the watcher's factory.
//
// Nothing here blocks the worker loop for long: the extra dictionaries, the
// aux-code tables and the ground data (main dictionary, English word list,
// language models) are read on a thread of their own and installed by a
// later check, so keys are served with the old ones meanwhile.

#include "dispatch/cloud.hpp"
#include "dispatch/reload_state.hpp"
#include "dispatch/state.hpp"

#include "assembly/inputs.hpp"
#include "veltrana-platform/code_tables.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace veltrana::server::dispatch::reload {

// The folders and ground files start-up found, as the watcher keeps them.
DataLocations data_locations(const assembly::AssemblyInputs& inputs);

// Loads run on this thread; at most a few of them at a time.
inline constexpr std::string_view load_thread = "veltrana-reload";
// Wakes the worker loop once a load is done, so that it is installed at
// once rather than at the next idle time-out.
std::function<void()> waker_of(const core::engine::Engine& engine);

// Whether a [predict] change needs new cloud clients: the connection, the
// timings, the switches, and the key or where it comes from. The switches
// themselves (apply_cloud_predict, apply_learning_language) are in
// dispatch/cloud.hpp.
bool cloud_restart_needed(const platform::config::PredictConfig& before, const platform::config::PredictConfig& after);

// Reads the code tables chosen by the stored [aux_code] copy off the worker
// loop; a later check installs them. Nothing without a configuration path.
void reload_aux_tables(DispatchState& state);

// Reads the extra dictionaries with the stored [dictionaries] copy off the
// worker loop; a later check installs them.
void start_extra_dictionary_reload(DispatchState& state);

// Reads the parts of the ground data off the worker loop (and what a load
// still running was to read); a later check installs what could be read.
void start_ground_reload(DispatchState& state, GroundParts parts);
// Installs the ground load when it has finished.
void collect_ground_load(DispatchState& state);

// Installs the loads that have finished; leaves running ones alone.
void collect_background_loads(DispatchState& state);

// Blocks until the running loads have ended and installs them (tests and a
// shutdown that wants a settled state).
void finish_background_loads(DispatchState& state);

// The engine setters of a configuration change, in start-up order around
// the input scheme, which the caller applies in between.
void apply_settings_before_scheme(core::engine::Engine& engine, const platform::config::Config& config);

// Applies a configuration read successfully; logs "配置已热加载".
void apply_config(DispatchState& state, const platform::config::Config& config);

namespace state {

// The dictionary folders of the data locations and the [dictionaries] copy
// → the engine's extra dictionaries. Safe on any thread.
ExtraDictionaries reload_extra_dictionaries(const DataLocations& locations,
                                            const platform::config::DictionariesConfig& dictionaries);

// The installation's and the user's code-table folders.
platform::code_tables::AuxFolders code_table_sources(const DataLocations& locations);

// The tables chosen by [aux_code]. Safe on any thread.
AuxTables load_aux_tables(const DataLocations& locations, const platform::config::AuxCodeConfig& aux_code);

// The parts of the ground data read from their files; each refusal is
// logged. Safe on any thread.
GroundData reload_ground_data(const GroundFiles& files, GroundParts parts);

}  // namespace state

}  // namespace veltrana::server::dispatch::reload
