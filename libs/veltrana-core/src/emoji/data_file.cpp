#include "emoji/data_file.hpp"

#include "veltrana-core/emoji/builtin.hpp"

#include "veltrana-base/log/log.hpp"

#include <fstream>
#include <system_error>
#include <utility>

namespace veltrana::core::emoji::detail {
namespace {

namespace log = base::log;

// Enough to locate a broken generator; a file broken on every line must not
// flood the log.
constexpr std::size_t logged_lines = 20;

void warn_unread(const std::filesystem::path& path, std::string_view table_name, std::string_view reason) {
    VLOG_WARN("veltrana_core::emoji", "表文件读不了，这张表不用", log::field("table", table_name),
              log::field("path", path.string()), log::field("reason", reason));
}

}  // namespace

std::optional<std::string> read_table_file(const std::filesystem::path& path, std::string_view table_name,
                                           std::uintmax_t max_bytes) {
    std::error_code code;
    auto status = std::filesystem::status(path, code);
    if (status.type() == std::filesystem::file_type::not_found) {
        warn_unread(path, table_name, "file not found");
        return std::nullopt;
    }
    if (code) {
        warn_unread(path, table_name, code.message());
        return std::nullopt;
    }
    if (!std::filesystem::is_regular_file(status)) {
        warn_unread(path, table_name, "not a regular file");
        return std::nullopt;
    }
    std::uintmax_t size = std::filesystem::file_size(path, code);
    if (code || size > max_bytes) {
        warn_unread(path, table_name, code ? std::string_view("size unknown") : std::string_view("file too large"));
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        warn_unread(path, table_name, "cannot open file");
        return std::nullopt;
    }
    // The file may grow between the size check and the read: read at most
    // one byte more than allowed and refuse when it is there.
    std::string bytes(static_cast<std::size_t>(size) + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) {
        warn_unread(path, table_name, "read failed");
        return std::nullopt;
    }
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > max_bytes) {
        warn_unread(path, table_name, "file too large");
        return std::nullopt;
    }
    return bytes;
}

std::optional<FolderFile> read_folder_file(std::string_view file, std::string_view table_name) {
    auto folder = data_folder::get();
    if (!folder) {
        warn_unread(std::filesystem::path(file), table_name, "data folder not found");
        return std::nullopt;
    }
    FolderFile out{*folder / file, {}};
    auto text = read_table_file(out.path, table_name, max_data_file_bytes);
    if (!text) return std::nullopt;
    out.text = std::move(*text);
    return out;
}

void log_skipped_lines(const std::filesystem::path& path, std::size_t count,
                       base::FunctionRef<std::string(std::size_t)> message) {
    for (std::size_t i = 0; i < count && i < logged_lines; ++i) {
        VLOG_WARN("veltrana_core::emoji", "表文件有一行写错，已跳过", log::field("path", path.string()),
                  log::field("error", message(i)));
    }
    if (count > logged_lines) {
        VLOG_WARN("veltrana_core::emoji", "表文件还有更多写错的行，均已跳过", log::field("path", path.string()),
                  log::field("more_lines", count - logged_lines));
    }
}

}  // namespace veltrana::core::emoji::detail
