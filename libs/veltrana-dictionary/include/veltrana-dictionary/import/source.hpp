#pragma once
// What every importer of outside dictionary files shares: the name an
// imported file is stored under, the bounded read of a source file, and the
// three small tests that tell a Rime-style text (a YAML header, then
// tab-separated rows) and a table of shape codes from a pinyin dictionary.

#include "veltrana-dictionary/error.hpp"

#include "veltrana-base/result.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace veltrana::dictionary::import {

// No dictionary a user imports comes near this; a larger file is refused
// before it is read rather than held in memory.
inline constexpr std::size_t max_source_bytes = std::size_t{512} << 20;

// The file name with the first of ".dict.yaml", ".yaml", ".yml", ".tsv",
// ".txt", ".scel", ".vtz", ".vt" that ends it removed, compared byte for byte
// (an upper-case extension stays part of the name). At most one goes.
std::string_view strip_known_extension(std::string_view file_name);

// The name an import of `path` is stored and shown under: its last
// component, valid UTF-8, without a known extension. An empty result fails
// with the corrupt-file error "source has no usable file name".
base::Result<std::string, DictionaryError> source_name(const std::filesystem::path& path);

// The whole file, bounded by max_source_bytes; every failure is the I/O error.
base::Result<std::string, DictionaryError> read_source(const std::filesystem::path& path);
// The same, and the bytes must be UTF-8 text.
base::Result<std::string, DictionaryError> read_source_text(const std::filesystem::path& path);

// Creates the output folder with its missing parents (the I/O error).
base::Result<void, DictionaryError> create_output_dir(const std::filesystem::path& dir);

// The first line that is neither empty nor a "#" comment (lines trimmed) is
// "---", or has at least five bytes and starts with "name:".
bool looks_like_dict_yaml(std::string_view text);

struct DictYamlText {
    // Rows word TAB code TAB weight, each ended by "\n".
    std::string text;
    // The value of the header's last "name:" line, quotes removed.
    std::optional<std::string> name;
};

// The body of a Rime-style text as plain rows; a missing or unreadable
// weight becomes 1, fields after the third are dropped.
DictYamlText dict_yaml_to_tsv(std::string_view text);

// Whether the second column holds shape codes rather than spaced pinyin:
// among the rows whose word has two or more characters, more have a code of
// ASCII letters than a reading with white space (a tie is not codes).
bool second_column_holds_codes(std::string_view text);

}  // namespace veltrana::dictionary::import
