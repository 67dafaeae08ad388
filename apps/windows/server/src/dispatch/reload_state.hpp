#pragma once
// What the configuration watcher last applied: the configuration file's
// modification time, the stamps of the folders that feed the engine, and
// copies of the sections whose change costs more than a setter call.

#include "dispatch/reload/background.hpp"
#include "dispatch/reload/folder_watch.hpp"
#include "dispatch/update.hpp"

#include "assembly/inputs.hpp"

#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/language/labels.hpp"
#include "veltrana-dictionary/dictionary.hpp"
#include "veltrana-dictionary/word_list.hpp"
#include "veltrana-lm/language_model.hpp"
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

// The files of the engine's ground data as start-up found them: the main
// dictionary it was asked to use (also when the sample stood in for it),
// the English word list and the language models.
struct GroundFiles {
    std::filesystem::path main_dictionary;
    std::optional<std::filesystem::path> english_words;
    assembly::LmSource bigram_model;
    std::optional<std::filesystem::path> trigram_model;

    // The bigram model's files, then the trigram model.
    std::vector<std::filesystem::path> model_paths() const;
};

// Which parts of the ground data are to be read again.
struct GroundParts {
    bool main_dictionary = false;
    bool english_words = false;
    // The bigram and the trigram model, which the engine mixes into one.
    bool models = false;

    bool any() const { return main_dictionary || english_words || models; }
    GroundParts& operator|=(const GroundParts& other) {
        main_dictionary = main_dictionary || other.main_dictionary;
        english_words = english_words || other.english_words;
        models = models || other.models;
        return *this;
    }
};

// What the ground files looked like at the last check; none for a file
// whose metadata could not be read.
struct GroundStamps {
    std::optional<FileStamp> main_dictionary;
    std::optional<FileStamp> english_words;
    std::vector<std::optional<FileStamp>> models;

    friend bool operator==(const GroundStamps&, const GroundStamps&) = default;
};

// The ground data read again; each part present when it was asked for and
// could be read, otherwise the engine keeps what it has.
struct GroundData {
    std::optional<dictionary::Dictionary> main_dictionary;
    std::optional<dictionary::word_list::WordList> english_words;
    struct Models {
        std::unique_ptr<lm::LanguageModel> model;
        std::shared_ptr<const core::engine::ContinuationScorer> trigram_search;
    };
    std::optional<Models> models;
};

// The user folders and the installation's data folders found beside them at
// start-up; each absent when it was not found.
struct DataLocations {
    std::optional<platform::UserDirs> user_dirs;
    // <resources>/data/generated/dicts, .../codes, .../schemes.
    std::optional<std::filesystem::path> generated_dicts;
    std::optional<std::filesystem::path> generated_codes;
    std::optional<std::filesystem::path> generated_schemes;
    GroundFiles ground;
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
    GroundStamps ground_stamps;
    // The folders behind each listing above and the user's themes: a check
    // lists them again only when one of them changed.
    FolderWatch dictionary_watch;
    FolderWatch glossary_watch;
    FolderWatch code_table_watch;
    FolderWatch code_dict_watch;
    FolderWatch themes_watch;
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
    std::optional<background::Pending<GroundData>> ground_load;
    // What the running ground load reads; a newer one reads it too.
    GroundParts ground_loading;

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
