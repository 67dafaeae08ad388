#pragma once
// Reading the table files of the data folder: bounded in size, every
// failure logged, and the skipped lines of a file reported in one place.

#include "veltrana-base/function_ref.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace veltrana::core::emoji::detail {

// The raw bytes of a table file; none, after a warning naming the table and
// the path, when the file is missing, not a regular file, unreadable or
// larger than `max_bytes`.
std::optional<std::string> read_table_file(const std::filesystem::path& path, std::string_view table_name,
                                           std::uintmax_t max_bytes);

struct FolderFile {
    std::filesystem::path path;
    std::string text;
};

// read_table_file of a file of the data folder; none, logged, also when the
// folder is not known.
std::optional<FolderFile> read_folder_file(std::string_view file, std::string_view table_name);

// One warning for each of `count` skipped lines, with the text `message`
// gives for the i-th of them; past the first few, one warning with the count
// of the rest.
void log_skipped_lines(const std::filesystem::path& path, std::size_t count,
                       base::FunctionRef<std::string(std::size_t)> message);

}  // namespace veltrana::core::emoji::detail
