/*
 * Packs the log files and a masked copy of config.toml into a zip on the user's desktop, then
 * opens that folder. export_logs gathers the parts: redacted_config masks secrets by key name, and
 * write_log_archive builds the zip under a temporary name and renames it once it is complete. A
 * missing config copy does not stop the export, but a failed archive write does, and the temporary
 * file is then removed.
 */
#include "panel/export.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

#include "panel/actions.hpp"
#include "panel/log_file.hpp"
#include "veltrana-base/clock/clock.hpp"
#include "veltrana-base/file/read.hpp"
#include "veltrana-base/text/case.hpp"
#include "veltrana-base/toml/document.hpp"
#include "veltrana-base/toml/edit.hpp"
#include "veltrana-platform/config/file.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"

namespace veltrana::panel {

namespace fs = std::filesystem;
namespace toml = base::toml;

namespace {

constexpr std::size_t max_config_bytes = std::size_t{4} << 20;
// 512 MiB, counted over the log files as read, before compression.
constexpr std::size_t max_archive_input = std::size_t{512} << 20;
constexpr int max_depth = 64;

// `path` is one shared buffer: each step pushes its key and pops it again, so on return it is as
// the caller left it, and `out` receives copies.
void collect_secret_paths(const toml::Node& node, std::vector<std::string>& path,
                          std::vector<std::vector<std::string>>& out, int depth) {
    if (depth > max_depth) return;
    if (node.is_table()) {
        for (const toml::Entry& e : node.entries()) {
            path.emplace_back(e.key);
            // A secret name over a plain value, or over a plain list, masks the whole of it. Over
            // a table the walk goes inside instead, and the keys there are judged by their own
            // names.
            if (is_secret_key(e.key) && !e.value().is_table() && !e.value().is_array_of_tables()) {
                out.push_back(path);
            } else {
                collect_secret_paths(e.value(), path, out, depth + 1);
            }
            path.pop_back();
        }
    } else if (node.is_array()) {
        for (std::size_t i = 0; i < node.size(); ++i) {
            // Elements join the path by index as text: `token` in the first element of `hosts`
            // gives "hosts", "0", "token".
            path.push_back(std::to_string(i));
            collect_secret_paths(*node.at(i), path, out, depth + 1);
            path.pop_back();
        }
    }
}

struct ArchiveCloser {
    void operator()(archive* a) const { archive_write_free(a); }
};

std::string archive_error(archive* a, std::string_view what) {
    // libarchive may have no text for the error; the null must not reach the string.
    const char* e = archive_error_string(a);
    return std::string(what) + ": " + (e ? e : "unknown");
}

base::Result<void, std::string> add_entry(archive* a, const std::string& name, std::string_view bytes,
                                          std::time_t mtime) {
    std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname_utf8(entry.get(), name.c_str());
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(bytes.size()));
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0600);
    archive_entry_set_mtime(entry.get(), mtime, 0);
    if (archive_write_header(a, entry.get()) != ARCHIVE_OK) return base::err(archive_error(a, name));
    // The size was declared in the header, so a short write counts as a failure too. An empty file
    // is complete with its header.
    if (!bytes.empty() && archive_write_data(a, bytes.data(), bytes.size()) != static_cast<la_ssize_t>(bytes.size())) {
        return base::err(archive_error(a, name));
    }
    return {};
}

// A fresh file beside the target that nothing else can have opened or
// planted: O_EXCL with a random name, links never followed.
base::Result<std::pair<int, fs::path>, std::string> exclusive_temp(const fs::path& target) {
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", random());
        // In the target's own folder, so the final rename stays on one file system and can replace
        // the target in one step.
        fs::path tmp = target.parent_path() / ("." + target.filename().string() + suffix);
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) return std::pair{fd, tmp};
        // Only a name already taken is worth another random number; other errors, such as a folder
        // without write access, would repeat.
        if (errno != EEXIST) return base::err(tmp.string() + ": " + std::strerror(errno));
    }
    return base::err(std::string("no temporary name is free beside ") + target.string());
}

}  // namespace

bool is_secret_key(std::string_view key) {
    const std::string k = base::text::to_ascii_lower(key);
    // `api_key_env` names the variable, it holds no key.
    if (k.ends_with("_env")) return false;
    for (std::string_view word : {"api_key", "apikey", "token", "secret", "password", "passwd", "credential"}) {
        // Matches anywhere in the lowered name, so `Cloud_Token` is found through "token", and so
        // is `max_tokens`.
        if (k.find(word) != std::string::npos) return true;
    }
    return false;
}

base::Result<std::string, std::string> redacted_config(std::string_view text) {
    auto doc = toml::parse(text);
    // Text that does not parse gives an error, never the unmasked text; export_logs then leaves
    // the config out.
    if (!doc) return base::err(std::string("config.toml is not valid TOML"));
    std::vector<std::vector<std::string>> paths;
    std::vector<std::string> path;
    collect_secret_paths(doc->root(), path, paths, 0);
    // All paths were collected before the first edit, so the walk never runs over a document that
    // is changing.
    for (const auto& p : paths) {
        if (auto set = toml::set(*doc, toml::KeyPath(p), toml::Value("***"), {.keep_comment = true}); !set) {
            return base::err(set.error().message);
        }
    }
    // Runs over the whole text after the masking by name, so hiding a secret does not rest on its
    // key's name alone.
    return platform::config::redact_secrets(doc->text());
}

// Named by the local day, with month 3 written as 03. A second export on the same day gets the
// same name and replaces the first.
std::string archive_name(std::int64_t unix_seconds) {
    const log_file::LocalTime t = log_file::local_time(unix_seconds * 1000);
    char buf[64];
    std::snprintf(buf, sizeof buf, "veltrana-logs-%04lld-%02u-%02u.zip", static_cast<long long>(t.year), t.month,
                  t.day);
    return buf;
}

std::optional<fs::path> desktop_folder() {
    std::error_code ec;
    // The error-code overloads make an unreadable path count as no directory instead of throwing.
    // The home folder is the last resort, so without this variable's folder the result is none
    // only when HOME is unset or empty.
    if (const char* d = std::getenv("XDG_DESKTOP_DIR"); d && *d && fs::is_directory(d, ec)) return fs::path(d);
    const char* home = std::getenv("HOME");
    if (!home || !*home) return std::nullopt;
    if (fs::path desktop = fs::path(home) / "Desktop"; fs::is_directory(desktop, ec)) return desktop;
    return fs::path(home);
}

base::Result<void, std::string> write_log_archive(const fs::path& target, const fs::path& log_folder,
                                                  const std::optional<std::string>& config_copy) {
    auto temp = exclusive_temp(target);
    if (!temp) return base::err(temp.error());
    auto [fd, tmp_path] = *temp;
    const auto fail = [&, tmp = tmp_path](std::string why) -> base::Result<void, std::string> {
        std::error_code ignored;
        fs::remove(tmp, ignored);
        return base::err(std::move(why));
    };
    // libarchive does not close a descriptor it was handed through archive_write_open_fd, so each
    // way out below closes `fd` itself.
    std::unique_ptr<archive, ArchiveCloser> a(archive_write_new());
    if (!a || archive_write_set_format_zip(a.get()) != ARCHIVE_OK ||
        archive_write_open_fd(a.get(), fd) != ARCHIVE_OK) {
        ::close(fd);
        return fail(a ? archive_error(a.get(), "zip") : std::string("zip: out of memory"));
    }
    const std::time_t now = std::time(nullptr);
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(log_folder, ec), end; !ec && it != end && files.size() < max_exported_files;
         it.increment(ec)) {
        // is_regular_file follows links, so the second test is what keeps a link in the log folder
        // from pulling in a file from elsewhere.
        if (it->is_regular_file(ec) && !it->is_symlink(ec)) files.push_back(it->path());
    }
    // Directory order is unspecified; sorting gives the entries a stable order.
    std::sort(files.begin(), files.end());
    std::size_t total = 0;
    for (const fs::path& file : files) {
        auto bytes = base::file::read_regular(file, max_exported_file_bytes);
        // A log that cannot be read, or that would take the total over the limit, is left out and
        // the loop goes on, so a smaller one after it can still fit.
        if (!bytes || total + bytes->size() > max_archive_input) continue;
        total += bytes->size();
        if (auto added = add_entry(a.get(), "logs/" + file.filename().string(), *bytes, now); !added) {
            ::close(fd);
            return fail(added.error());
        }
    }
    if (config_copy) {
        if (auto added = add_entry(a.get(), "config.toml", *config_copy, now); !added) {
            ::close(fd);
            return fail(added.error());
        }
    }
    // Closing writes the zip's central directory, so it must succeed before the file is synced and
    // renamed.
    if (archive_write_close(a.get()) != ARCHIVE_OK) {
        ::close(fd);
        return fail(archive_error(a.get(), "zip"));
    }
    // Both calls run before either result is tested, so the descriptor is closed even when the
    // sync fails.
    const bool synced = ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!synced || !closed) return fail(tmp_path.string() + ": " + std::strerror(errno));
    // The target name appears only now, with finished content; until here a failure leaves an
    // earlier archive of that name untouched.
    fs::rename(tmp_path, target, ec);
    if (ec) return fail(target.string() + ": " + ec.message());
    return {};
}

void export_logs(System& system) {
    auto folder = ensure_log_dir();
    if (!folder) return;
    log_file::write_line("WARN", "用户导出日志");
    std::optional<std::string> config_copy;
    // A missing or unreadable config.toml just leaves `config_copy` empty, and the logs are
    // exported without it.
    if (auto path = platform::config::config_path(); path && base::file::is_regular(*path)) {
        if (auto text = base::file::read_regular(*path, max_config_bytes)) {
            if (auto redacted = redacted_config(*text)) {
                config_copy = std::move(*redacted);
            } else {
                log_file::warn("配置文件没有打包: " + redacted.error());
            }
        }
    }
    auto desktop = desktop_folder();
    if (!desktop) {
        log_file::warn("导出日志失败: 找不到桌面目录");
        return;
    }
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(base::clock::wall_now().time_since_epoch()).count();
    const fs::path target = *desktop / archive_name(seconds);
    if (auto written = write_log_archive(target, *folder, config_copy); !written) {
        log_file::warn("导出日志失败: " + written.error());
        return;
    }
    // Reached only after the archive is in place, so an opened folder means the export succeeded.
    open_in_explorer(system, desktop->string());
}

}  // namespace veltrana::panel
