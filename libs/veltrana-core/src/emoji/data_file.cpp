/*
 * Fits the shared table reader to the emoji tables by fixing the log target and, for files of the
 * data folder, the size limit. It also writes the capped report of skipped lines that the parsers
 * call once they know which rows they left out.
 */
#include "emoji/data_file.hpp"

#include "data/table_file.hpp"
#include "veltrana-core/emoji/builtin.hpp"

#include "veltrana-base/log/log.hpp"

#include <utility>

namespace veltrana::core::emoji::detail {
namespace {

namespace log = base::log;

// Enough to locate a broken generator; a file broken on every line must not
// flood the log.
constexpr std::size_t logged_lines = 20;

}  // namespace

std::optional<std::string> read_table_file(const std::filesystem::path& path, std::string_view table_name,
                                           std::uintmax_t max_bytes) {
    return data::read_table_file(path, static_cast<std::size_t>(max_bytes), "veltrana_core::emoji", table_name);
}

std::optional<FolderFile> read_folder_file(std::string_view file, std::string_view table_name) {
    return data::read_installed_file(std::string(dicts_folder) + "/" + std::string(file), max_data_file_bytes,
                                     "veltrana_core::emoji", table_name);
}

void log_skipped_lines(const std::filesystem::path& path, std::size_t count,
                       base::FunctionRef<std::string(std::size_t)> message) {
    // `message` is called only for lines that get logged, so a file with thousands of bad rows
    // formats at most twenty texts.
    for (std::size_t i = 0; i < count && i < logged_lines; ++i) {
        VLOG_WARN("veltrana_core::emoji", "表文件有一行写错，已跳过", log::field("path", path.string()),
                  log::field("error", message(i)));
    }
    // With 50 bad lines, 20 are logged singly and this warning carries more_lines = 30; with
    // exactly 20 it is not written.
    if (count > logged_lines) {
        VLOG_WARN("veltrana_core::emoji", "表文件还有更多写错的行，均已跳过", log::field("path", path.string()),
                  log::field("more_lines", count - logged_lines));
    }
}

}  // namespace veltrana::core::emoji::detail
