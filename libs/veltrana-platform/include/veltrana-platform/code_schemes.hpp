#pragma once
// The catalogue of shape-code schemes (code tables such as wubi). They come
// from the built-in scheme folder, as scheme folders or as single kind-8
// container files, and from roaming/custom/schemes as scheme folders. The user
// can replace the table of the built-in "wubi86" with roaming/custom/wubi/
// wubi86.tsv, and add code-words dictionaries (roaming/custom/code_dicts/
// *.tsv), each naming on its first line the scheme it belongs to.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltrana-platform/scheme/dictionary_kinds.hpp"
#include "veltrana-platform/scheme/stamps.hpp"
#include "veltrana-platform/scheme_file.hpp"

namespace veltrana::platform::code_schemes {

struct SchemeEntry {
    std::optional<std::size_t> code_length;  // absent for a single container file
    std::string id;                          // folder name or file stem
    std::string name;                        // `name` trimmed, or the id
    scheme_file::SchemeMeta meta;
    std::filesystem::path table;
    std::vector<std::filesystem::path> code_dicts;  // in path order
    std::string phrase_rule;
    bool auto_commit = true;
    bool top = true;
    bool builtin = false;

    friend bool operator==(const SchemeEntry&, const SchemeEntry&) = default;
};

// What the engine receives for the scheme in force.
struct LoadedScheme {
    std::string scheme_key;  // "wubi" for wubi86, else the id
    std::shared_ptr<const scheme::CodeTable> table;  // code-words dictionaries merged in
    std::size_t full_code_len = 0;  // `code_length` unless absent or 0, else the table's
    bool auto_commit = true;
    bool top = true;
    bool wubi86_phrases = false;  // phrase_rule is "wubi86"
};

std::vector<SchemeEntry> load_dir(const std::optional<std::filesystem::path>& custom,
                                  const std::optional<std::filesystem::path>& builtin);
std::optional<SchemeEntry> find(std::string_view id, const std::optional<std::filesystem::path>& custom,
                                const std::optional<std::filesystem::path>& builtin);

std::optional<SchemeEntry> read_scheme_dir(const std::filesystem::path& folder, bool builtin);
// A single kind-8 container of the built-in folder.
std::optional<SchemeEntry> read_table_file(const std::filesystem::path& file);

// folder/code_dicts.
std::filesystem::path code_dicts_dir(const std::filesystem::path& folder);
// The "*.tsv" files of a folder (lower-case extension, a name before it, no
// leading dot), sorted by path.
std::vector<std::filesystem::path> list_code_dicts(const std::filesystem::path& folder);
std::vector<scheme::FileStamp> code_dict_stamps(const std::filesystem::path& folder);

}  // namespace veltrana::platform::code_schemes
