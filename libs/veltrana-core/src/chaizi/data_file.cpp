#include "chaizi/data_file.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-platform/fs_util.hpp"
#include "veltrana-platform/resources.hpp"

#include <system_error>

namespace veltrana::core::chaizi::detail {

namespace log = base::log;

namespace {

void warn(std::string_view target, std::string_view message, std::initializer_list<log::Field> fields) {
    if (log::enabled(log::Level::Warn, target)) log::write(log::Level::Warn, target, message, fields);
}

}  // namespace

std::optional<std::string> read_table_file(const std::filesystem::path& path, std::size_t max_bytes,
                                           std::string_view target, std::string_view table) {
    std::string shown = path.string();
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > max_bytes) {
        warn(target, "数据文件太大，不读取，此功能关闭",
             {log::field("table", table), log::field("path", shown), log::field("bytes", size),
              log::field("limit", max_bytes)});
        return std::nullopt;
    }
    auto text = platform::fs_util::read_optional(path);
    if (!text.ok()) {
        std::string why = text.error().to_string();
        warn(target, "数据文件读不出来，此功能关闭",
             {log::field("table", table), log::field("path", shown), log::field("error", why)});
        return std::nullopt;
    }
    if (!*text) {
        warn(target, "找不到数据文件，此功能关闭", {log::field("table", table), log::field("path", shown)});
        return std::nullopt;
    }
    // Checked again after reading: the file may have grown in between.
    if ((*text)->size() > max_bytes) {
        warn(target, "数据文件太大，不读取，此功能关闭",
             {log::field("table", table), log::field("path", shown), log::field("bytes", (*text)->size()),
              log::field("limit", max_bytes)});
        return std::nullopt;
    }
    return std::move(**text);
}

std::optional<std::string> read_installed_table(std::string_view relative, std::size_t max_bytes,
                                                std::string_view target, std::string_view table) {
    auto root = platform::resources::install_data_dir();
    if (!root) {
        warn(target, "找不到安装目录，此功能关闭", {log::field("table", table)});
        return std::nullopt;
    }
    return read_table_file(*root / std::filesystem::path(relative), max_bytes, target, table);
}

void SkippedRows::skip(std::size_t line, std::string_view reason) {
    ++count_;
    if (count_ <= logged_one_by_one) {
        warn(target_, "数据文件有一行格式不对，已跳过",
             {log::field("table", table_), log::field("line", line), log::field("reason", reason)});
    }
}

SkippedRows::~SkippedRows() {
    if (count_ > logged_one_by_one) {
        warn(target_, "数据文件还有更多行格式不对，都已跳过",
             {log::field("table", table_), log::field("skipped", count_)});
    }
}

}  // namespace veltrana::core::chaizi::detail
