#pragma once
// What the configuration watcher last applied: the configuration file's
// modification time, the stamps of the folders that feed the engine, and
// copies of the sections whose change costs more than a setter call.

#include "dispatch/reload/background.hpp"
#include "dispatch/update.hpp"

#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/language/labels.hpp"
#include "veltrana-dictionary/dictionary.hpp"
#include "veltrana-platform/config/config.hpp"
#include "veltrana-platform/scheme/stamps.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace veltrana::server::dispatch::reload {

using FileStamp = platform::scheme::FileStamp;
using StampList = std::vector<FileStamp>;
// None: the learning language is off.
using LearningLanguage = std::optional<core::Language>;

// The user folders and the installation's data folders found beside them at
// start-up; each absent when it was not found.
struct DataLocations {
    std::optional<platform::UserDirs> user_dirs;
    // <resources>/data/generated/dicts, .../codes, .../schemes.
    std::optional<std::filesystem::path> generated_dicts;
    std::optional<std::filesystem::path> generated_codes;
    std::optional<std::filesystem::path> generated_schemes;
};

using ExtraDictionaries = std::vector<dictionary::Dictionary>;
using AuxTables = std::vector<std::shared_ptr<const core::engine::AuxCodeTable>>;

struct ReloadState {
    std::optional<std::filesystem::path> config_path;
    std::filesystem::path resource_folder{"."};
    DataLocations data_locations;
    StampList code_table_stamps;
    StampList code_dict_stamps;
    platform::config::PredictConfig predict;
    platform::config::DictionariesConfig dictionaries;
    platform::config::AuxCodeConfig aux_code;
    StampList dictionary_stamps;
    StampList glossary_stamps;
    // Present when the user folders are known.
    std::optional<update::UpdateChecker> update_checker;
    std::chrono::steady_clock::time_point last_check{};
    std::optional<std::filesystem::file_time_type> config_modified;
    platform::config::UpdateConfig update_settings;
    LearningLanguage learning_language;

    // Loads running off the worker loop, installed when they are done; a
    // newer load of the same kind abandons an older one.
    std::optional<background::Pending<ExtraDictionaries>> dictionary_load;
    std::optional<background::Pending<AuxTables>> aux_table_load;

    struct Created;
    // The watcher over what start-up applied, and the learning language in
    // force. Reads metadata and folder listings only.
    static Created create(std::optional<std::filesystem::path> config_path, const platform::config::Config& applied,
                          std::filesystem::path resource_folder, DataLocations locations,
                          std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
};

struct ReloadState::Created {
    ReloadState state;
    LearningLanguage learning_language;
};

}  // namespace veltrana::server::dispatch::reload
