/*
 * Reads files and folders for the scheme catalogues and takes the stamps by which a reload notices
 * changed files. Failures of the folder scans and kind tests turn into empty or negative answers,
 * while read_utf8 reports why it failed. Stamps come from one stat call per path, and a path that
 * is not a regular file gets none.
 */
#include "scheme/files.hpp"

#include "veltrana-base/file/read.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-platform/data_manifest.hpp"
#include "veltrana-platform/scheme/stamps.hpp"

#include <chrono>
#include <sys/stat.h>

// The log macros take the target as a literal.
#define LOG_TARGET "veltrana_platform::scheme::files"

namespace veltrana::platform::scheme {

namespace files {

namespace log = base::log;
using base::err;

base::Result<std::string, IoError> read_utf8(const fs::path& path, std::uintmax_t limit) {
    // The bytes are read once and then checked in memory, so the text returned is exactly what
    // passed the UTF-8 and manifest checks, even if the file changes meanwhile.
    auto bytes = base::file::read_regular(path, static_cast<std::size_t>(limit));
    if (!bytes) return err(IoError::from_read_error(bytes.error()));
    if (!base::text::is_valid_utf8(*bytes)) return err(IoError::other("stream did not contain valid UTF-8"));
    if (auto same = data_manifest::verify_bytes(path, *bytes); !same) return err(IoError::other(same.error()));
    return std::move(*bytes);
}

std::vector<fs::directory_entry> entries(const fs::path& folder) {
    std::vector<fs::directory_entry> out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return out;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        // A failure part way ends the scan but keeps the entries found so far.
        if (ec) break;
        out.push_back(*it);
    }
    return out;
}

bool is_folder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool is_file(const fs::path& path) { return base::file::is_regular(path); }

bool is_usable_file(const fs::path& path) {
    if (base::file::is_regular(path)) return true;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // Folders are other scans' business, and what is gone is gone.
    if (!ec && !fs::is_directory(status)) {
        VLOG_WARN(LOG_TARGET, "不是普通文件，跳过", log::field("path", path.string()));
    }
    return false;
}

std::optional<std::string> utf8_name(const fs::path& path) {
    std::string name = path.filename().string();
    if (!base::text::is_valid_utf8(name)) return std::nullopt;
    return name;
}

std::optional<std::string> utf8_stem(const fs::path& path) {
    std::string stem = path.stem().string();
    if (!base::text::is_valid_utf8(stem)) return std::nullopt;
    return stem;
}

std::string extension_of(const fs::path& path) {
    std::string ext = path.extension().string();
    // "words.txt" gives "txt". For "words." the extension is a lone dot, so substr(1) gives an
    // empty string.
    return ext.empty() ? ext : ext.substr(1);
}

}  // namespace files

std::optional<FileStamp> stamp_of(const std::filesystem::path& path) {
    // One metadata read: the watcher takes these stamps every second.
    struct stat st {};
    // stat follows links, so a link is stamped with its target's time, size and identity.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    // File times may count from another epoch than the system clock, hence the conversion before
    // the cast to the file clock's own precision.
    const auto modified = std::chrono::file_clock::from_sys(
        std::chrono::sys_seconds(std::chrono::seconds(st.st_mtim.tv_sec)) + std::chrono::nanoseconds(st.st_mtim.tv_nsec));
    return FileStamp{path, std::chrono::time_point_cast<std::filesystem::file_time_type::duration>(modified), static_cast<std::uintmax_t>(st.st_size), static_cast<std::uint64_t>(st.st_dev),
                     static_cast<std::uint64_t>(st.st_ino)};
}

std::vector<FileStamp> stamps_of(const std::vector<std::filesystem::path>& paths) {
    std::vector<FileStamp> out;
    for (const auto& p : paths) {
        // A path without a stamp is left out, so a deleted file makes the list shorter and a
        // comparison with the earlier list sees the change.
        if (auto s = stamp_of(p)) out.push_back(std::move(*s));
    }
    return out;
}

}  // namespace veltrana::platform::scheme
