#pragma once
// Where the engine's aux-code table comes from. Sources are plain table files
// (kind-7 containers) in the built-in table folder and in roaming/custom/codes,
// and the aux-code schemes of the scheme folders; one is chosen by
// [aux_code] `scheme`, with a fall-back, and loaded. The stamps of the user's
// table and scheme files tell a reload whether to load again.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "veltrana-platform/aux_schemes.hpp"
#include "veltrana-platform/config/aux_code.hpp"
#include "veltrana-platform/scheme/dictionary_kinds.hpp"
#include "veltrana-platform/scheme/stamps.hpp"

namespace veltrana::platform::code_tables {

struct TableFile {
    std::string id;  // the file's stem
    std::filesystem::path path;

    friend bool operator==(const TableFile&, const TableFile&) = default;
};

// The ".vt" files of a folder by id (then path); empty when it cannot be listed.
std::vector<TableFile> scan(const std::filesystem::path& folder);

// Length 2 "AaBa", 3 "AaBaCa", 4 "AaBaCaZa": given to the built-in stroke table.
scheme::WordRules default_word_rules();

// One table the engine could use: a table file, or an aux-code scheme.
struct AuxSource {
    std::string id;
    std::variant<std::filesystem::path, aux_schemes::SchemeEntry> kind;
};

// The four folders the sources come from; each may be unknown.
struct AuxFolders {
    std::optional<std::filesystem::path> builtin_codes;    // <install>/data/generated/codes
    std::optional<std::filesystem::path> user_codes;       // roaming/custom/codes
    std::optional<std::filesystem::path> custom;           // roaming/custom (its "schemes")
    std::optional<std::filesystem::path> builtin_schemes;  // <install>/data/generated/schemes
};

// Built-in table files, user table files, then the aux-code schemes; of
// several sources with one id the first wins, so a built-in table shadows a
// user's table or scheme of the same id.
std::vector<AuxSource> aux_sources(const AuxFolders& folders);

// The configured `scheme` (trimmed) when a source has exactly that id, even a
// disabled one; else the first source not disabled; none when there is none.
std::optional<std::string> choose_aux_scheme(const config::AuxCodeConfig& config, const std::vector<AuxSource>& sources);

// Chooses and loads: empty, or one shared table. Never fails; what goes wrong
// is logged and leaves the engine without aux codes.
std::vector<std::shared_ptr<const scheme::AuxCodeTable>> load_aux_table(const AuxFolders& folders,
                                                                        const config::AuxCodeConfig& config);

// Stamps of the user's table files and of every file directly inside each
// folder of roaming/custom/schemes, sorted by path. Built-in folders are not
// stamped: they change only with the installation.
std::vector<scheme::FileStamp> aux_source_stamps(const std::optional<std::filesystem::path>& user_codes,
                                                 const std::optional<std::filesystem::path>& custom);

}  // namespace veltrana::platform::code_tables
