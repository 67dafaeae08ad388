/*
 * Reports unusable table rows as warnings: skip counts each row and logs the early ones at once,
 * and the destructor closes with a total.
 */
#include "chaizi/data_file.hpp"

#include "veltrana-base/log/log.hpp"

namespace veltrana::core::chaizi::detail {

namespace log = base::log;

namespace {

void warn(std::string_view target, std::string_view message, std::initializer_list<log::Field> fields) {
    if (log::enabled(log::Level::Warn, target)) log::write(log::Level::Warn, target, message, fields);
}

}  // namespace

void SkippedRows::skip(std::size_t line, std::string_view reason) {
    ++count_;
    if (count_ <= logged_one_by_one) {
        warn(target_, "数据文件有一行格式不对，已跳过",
             {log::field("table", table_), log::field("line", line), log::field("reason", reason)});
    }
}

SkippedRows::~SkippedRows() {
    // The total includes rows already logged: 7 skipped rows give five single lines and a summary
    // saying 7.
    if (count_ > logged_one_by_one) {
        warn(target_, "数据文件还有更多行格式不对，都已跳过",
             {log::field("table", table_), log::field("skipped", count_)});
    }
}

}  // namespace veltrana::core::chaizi::detail
