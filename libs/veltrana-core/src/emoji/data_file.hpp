#pragma once
// Reading the table files of the dictionary data folder through the shared
// table reader, and the skipped lines of a file reported in one place.

#include "data/table_file.hpp"

#include "veltrana-base/function_ref.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace veltrana::core::emoji::detail {

// The raw bytes of a table file; none, after a warning naming the table and
// the path, when the file is missing, not a regular file, unreadable, larger
// than `max_bytes` or not the file the data build made.
std::optional<std::string> read_table_file(const std::filesystem::path& path, std::string_view table_name,
                                           std::uintmax_t max_bytes);

using FolderFile = data::InstalledTable;

// read_table_file of a file of the dictionary data folder
// (dicts_folder of the resource folder); none, logged, also when there is no
// resource folder.
std::optional<FolderFile> read_folder_file(std::string_view file, std::string_view table_name);

// One warning for each of `count` skipped lines, with the text `message`
// gives for the i-th of them; past the first few, one warning with the count
// of the rest.
void log_skipped_lines(const std::filesystem::path& path, std::size_t count,
                       base::FunctionRef<std::string(std::size_t)> message);

}  // namespace veltrana::core::emoji::detail
