#pragma once
// Imports of dictionary files into kind-1 containers in the user's folder.
// import_dictionary_file is the one entry of a file picked as a dictionary:
// a word list whose words lack readings goes the word-list way here, which
// works the readings out from the reference dictionaries (the bundled base
// dictionary); every other file goes to scel::import.

#include "veltrana-dictionary/dictionary.hpp"
#include "veltrana-dictionary/error.hpp"

#include "veltrana-format/file/error.hpp"
#include "veltrana-format/file/metadata.hpp"

#include "veltrana-base/result.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::dictionary::import {

// Unpacks the compressed container `source` into `target`, which must then
// be a container of the expected kind. The importer has none of its own: the
// caller that can unpack passes it, and without one a compressed file is
// refused.
using Unpacker = std::function<base::Result<void, format::file::FormatError>(
    const std::filesystem::path& source, const std::filesystem::path& target)>;

struct DictionaryImport {
    std::filesystem::path path;
    // The name stored in the container's metadata.
    std::string name;
    std::size_t entries = 0;
};

struct WordListImport {
    DictionaryImport dictionary;
    // Present when the file went the word-list way: the words, in file
    // order, whose reading could not be worked out and that were left out.
    std::optional<std::vector<std::string>> skipped;
};

// The common last step: refuses an empty dictionary ("no usable entries;
// expected word and explicit pinyin columns") and writes the container
// atomically.
base::Result<DictionaryImport, DictionaryError> write_dictionary(const Dictionary& dictionary,
                                                                 const format::file::Metadata& metadata,
                                                                 const std::filesystem::path& target);

// Imports one file picked as a dictionary into `output_dir`; a compressed
// container goes through `unpack`.
base::Result<WordListImport, DictionaryError> import_dictionary_file(const std::filesystem::path& path,
                                                                     const std::filesystem::path& output_dir,
                                                                     std::span<const Dictionary> references,
                                                                     const Unpacker& unpack = {});

namespace word_list {

struct WordListRow {
    // The first column as written (never empty).
    std::string word;
    // The second column, trimmed, when it is a reading.
    std::optional<std::string> pinyin;
    std::uint32_t frequency = 1;

    friend bool operator==(const WordListRow&, const WordListRow&) = default;
};

// The usable rows in file order; malformed lines and repeated words drop out.
std::vector<WordListRow> parse(std::string_view text);

struct BuiltText {
    // Lines word TAB reading TAB frequency, as Dictionary::parse_text reads them.
    std::string text;
    std::vector<std::string> skipped;
    std::size_t lines = 0;
};

// Gives every row a reading: its own, or the best readings of the longest
// known words it splits into from the left.
BuiltText build(std::span<const WordListRow> rows, std::span<const Dictionary> references);

// The word-list way; `skipped` is always present.
base::Result<WordListImport, DictionaryError> import(const std::filesystem::path& path,
                                                     const std::filesystem::path& output_dir,
                                                     std::span<const Dictionary> references);

}  // namespace word_list

}  // namespace veltrana::dictionary::import
