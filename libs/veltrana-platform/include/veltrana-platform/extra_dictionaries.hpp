#pragma once
// Dictionaries beside the main one: the installation's domain dictionaries
// (only those [dictionaries] `domains` names) and the ones the user imported
// or downloaded (all of them, minus `disabled`). A file is a ".vt" container
// or a ".tsv" text table; of both with one id the container wins.

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "veltrana-base/result.hpp"
#include "veltrana-platform/config/dictionaries.hpp"
#include "veltrana-platform/scheme/dictionary_kinds.hpp"
#include "veltrana-platform/scheme/stamps.hpp"

namespace veltrana::platform::extra_dictionaries {

struct DictionaryFile {
    std::string id;  // the file name without its last extension
    bool is_text = false;
    std::filesystem::path path;

    friend bool operator==(const DictionaryFile&, const DictionaryFile&) = default;
};

struct ExtraDictionary {
    std::shared_ptr<const scheme::Dictionary> dictionary;
    bool general = false;  // its id is "general"
};

// Sorted by id, containers before text files, then by path; one per id.
std::vector<DictionaryFile> scan_dir(const std::filesystem::path& folder);

// Installation dictionaries first, then each user folder's (imported, then
// downloaded). Never fails: a file that cannot be opened is logged and left out.
std::vector<ExtraDictionary> load_all(const std::optional<std::filesystem::path>& bundled,
                                      std::span<const std::filesystem::path> user_folders,
                                      const config::DictionariesConfig& config);

std::optional<ExtraDictionary> load_one(std::string_view id, const std::filesystem::path& path);

// A container when the file starts with the magic, else UTF-8 text.
scheme::Opened<scheme::Dictionary> open_dictionary_file(const std::filesystem::path& path);

// Stamps of the folder's dictionary files, for noticing changes.
std::vector<scheme::FileStamp> list(const std::filesystem::path& folder);

}  // namespace veltrana::platform::extra_dictionaries
