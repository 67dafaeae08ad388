#pragma once
// The scheme data of the engine process across configuration reloads: the
// extra dictionaries, the aux-code table and the scheme slot. At start-up
// everything is loaded; on a reload only what changed is loaded again, a
// change being a different listing of the user's files or a different value
// of the settings that choose them. The slot is applied every time; it keeps
// its own stamps and rebuilds nothing that is unchanged.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "veltrana-platform/code_tables.hpp"
#include "veltrana-platform/config/config.hpp"
#include "veltrana-platform/scheme/engine_target.hpp"
#include "veltrana-platform/scheme/slot.hpp"
#include "veltrana-platform/scheme/stamps.hpp"

namespace veltrana::platform::scheme {

struct DataFolders {
    std::optional<std::filesystem::path> bundled_dicts;  // <install>/data/generated/dicts
    std::vector<std::filesystem::path> user_dicts;       // UserDirs::dictionary_dirs
    std::optional<std::filesystem::path> glossaries;     // local/downloads/glossaries
    code_tables::AuxFolders aux;                         // also gives the slot its two folders
};

struct DataChanges {
    bool extra_dictionaries = false;
    bool aux_table = false;
    bool code_dicts = false;  // roaming/custom/code_dicts
};

class ReloadWatch {
public:
    // Compares with the previous call and remembers the new state; the first
    // call finds everything changed.
    DataChanges check(const config::Config& config, const DataFolders& folders);
    bool started() const { return started_; }

private:
    bool started_ = false;
    std::vector<std::vector<FileStamp>> dictionary_listings_;
    std::vector<std::string> domains_;
    std::vector<std::string> disabled_dictionaries_;
    std::vector<FileStamp> aux_stamps_;
    std::string aux_scheme_;
    std::vector<std::string> aux_disabled_;
    std::vector<FileStamp> code_dict_stamps_;
};

// Loads what changed into the engine and applies the slot; logs the reloads
// (not the first load). Returns what was found changed.
DataChanges apply_data(ReloadWatch& watch, SchemeSlot& slot, EngineTarget& engine, const config::Config& config,
                       const DataFolders& folders);

}  // namespace veltrana::platform::scheme
