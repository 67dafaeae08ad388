#pragma once
// Imports of shape-code tables. import_source turns a code-table source (a
// tab-separated word, code, frequency text or a Rime-style dictionary) into
// the text file of the user's code-table folder, headed by its scheme line;
// import_dict_yaml turns a Rime dictionary, with the tables it imports, or a
// code-table container into a kind-7 auxiliary-code table container.

#include "veltrana-dictionary/error.hpp"

#include "veltrana-base/result.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace veltrana::dictionary::code_table {

struct CodeTableSourceImport {
    std::filesystem::path path;
    std::string name;
    std::uint64_t rows = 0;
};

// Writes "<name>.tsv" into `target_dir`, replacing an earlier import of the
// same source atomically.
base::Result<CodeTableSourceImport, DictionaryError> import_source(const std::filesystem::path& source,
                                                                   const std::filesystem::path& target_dir,
                                                                   std::string_view scheme_id);

}  // namespace veltrana::dictionary::code_table

namespace veltrana::dictionary::aux_code_table::import {

struct CodeTableImport {
    std::filesystem::path path;
    std::string name;
    // Body lines over every file read.
    std::size_t read = 0;
    std::size_t with_code = 0;
    std::size_t no_code = 0;
    std::size_t skipped = 0;
};

// Files named by import_tables nest at most this deep below the source.
inline constexpr std::size_t max_import_depth = 8;

// Reads the source and, depth first, the tables its import_tables name.
// Those names are bare file names looked up beside the source only: a name
// with a folder in it, or one that leads out of the source's folder, is
// skipped with a warning. Writes "<name>.vt" into `output_dir`.
base::Result<CodeTableImport, DictionaryError> import_dict_yaml(const std::filesystem::path& source,
                                                                const std::filesystem::path& output_dir);

}  // namespace veltrana::dictionary::aux_code_table::import
