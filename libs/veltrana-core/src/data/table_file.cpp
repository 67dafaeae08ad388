/*
 * Reads one table file as a chain of steps, each of which can end in nullopt with a warning: find
 * the resource folder, read within the size limit, compare with the manifest. The entry points are
 * layered: those taking a relative path resolve it and then hand over to the one taking a full
 * path, so a read or manifest refusal is logged in one place. No state is kept between calls.
 */
#include "data/table_file.hpp"

#include "veltrana-base/file/read.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-platform/data_manifest.hpp"
#include "veltrana-platform/resources.hpp"

namespace veltrana::core::data {

namespace log = base::log;

namespace {

// Tests the level first, so a disabled target costs no write; the field list is built by the
// caller either way.
void warn(std::string_view target, std::string_view message, std::initializer_list<log::Field> fields) {
    if (log::enabled(log::Level::Warn, target)) log::write(log::Level::Warn, target, message, fields);
}

}  // namespace

std::optional<std::string> read_table_file(const std::filesystem::path& path, std::size_t max_bytes,
                                           std::string_view target, std::string_view table) {
    const std::string shown = path.string();
    auto text = base::file::read_regular(path, max_bytes);
    if (!text) {
        using Kind = base::file::ReadError::Kind;
        const auto& e = text.error();
        if (e.is_not_found()) {
            warn(target, "找不到数据文件，此功能关闭",
                 {log::field("table", table), log::field("path", shown), log::field("reason", "file not found")});
        } else if (e.kind == Kind::TooLarge) {
            warn(target, "数据文件太大，不读取，此功能关闭",
                 {log::field("table", table), log::field("path", shown), log::field("reason", "file too large"),
                  log::field("limit", max_bytes)});
        } else {
            // Missing and oversized files are handled above; of what remains, NotAFile gets a
            // fixed phrase and any other kind its own description.
            const std::string why = e.kind == Kind::NotAFile ? std::string("not a regular file") : e.describe();
            warn(target, "数据文件读不出来，此功能关闭",
                 {log::field("table", table), log::field("path", shown), log::field("reason", why)});
        }
        return std::nullopt;
    }
    // Checks the bytes already in memory instead of reading the file again, so the bytes compared
    // are the very ones returned.
    if (auto same = platform::data_manifest::verify_bytes(path, *text); !same) {
        warn(target, "数据文件和安装时的不一样，此功能关闭",
             {log::field("table", table), log::field("path", shown), log::field("reason", same.error())});
        return std::nullopt;
    }
    // The explicit move matters: *text is an lvalue inside the result, and returning it plainly
    // would copy the whole file.
    return std::move(*text);
}

std::optional<InstalledTable> read_installed_file(std::string_view relative, std::size_t max_bytes,
                                                  std::string_view target, std::string_view table) {
    auto path = platform::resources::data_path(relative);
    if (!path) {
        warn(target, "找不到安装目录，此功能关闭", {log::field("table", table)});
        return std::nullopt;
    }
    auto text = read_table_file(*path, max_bytes, target, table);
    // read_table_file has already logged the reason, so no second warning is written here.
    if (!text) return std::nullopt;
    return InstalledTable{std::move(*path), std::move(*text)};
}

std::optional<std::string> read_installed_table(std::string_view relative, std::size_t max_bytes,
                                                std::string_view target, std::string_view table) {
    auto file = read_installed_file(relative, max_bytes, target, table);
    if (!file) return std::nullopt;
    return std::move(file->text);
}

}  // namespace veltrana::core::data
