#include "veltrana-platform/user_dirs/user_dirs.hpp"

#include <cstdlib>
#include <limits>
#include <string_view>
#include <system_error>

#include "veltrana-base/log/log.hpp"
#include "veltrana-format/file.hpp"
#include "veltrana-platform/fs_util.hpp"

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace veltrana::platform {

namespace fs = std::filesystem;
namespace log = base::log;

namespace {

constexpr std::string_view app_folder = "Veltrana";

std::optional<fs::path> env_path(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return fs::path(value);
}

// The XDG variables count only with an absolute path, as their rules say.
std::optional<fs::path> xdg_path(const char* name) {
    auto p = env_path(name);
    if (p && p->is_absolute()) return p;
    return std::nullopt;
}

std::optional<fs::path> home_path(const fs::path& inside) {
    auto home = env_path("HOME");
    if (!home) return std::nullopt;
    return *home / inside;
}

std::optional<fs::path> app_dir(std::optional<fs::path> base) {
    if (!base) return std::nullopt;
    return *base / app_folder;
}

}  // namespace

namespace user_dirs {

std::optional<fs::path> roaming_base() {
    if (auto p = env_path("APPDATA")) return p;
    if (auto p = xdg_path("XDG_CONFIG_HOME")) return p;
    return home_path(".config");
}

std::optional<fs::path> local_base() {
    if (auto p = env_path("LOCALAPPDATA")) return p;
    if (auto p = xdg_path("XDG_STATE_HOME")) return p;
    return home_path(fs::path(".local") / "state");
}

std::optional<fs::path> roaming_dir() { return app_dir(roaming_base()); }

std::optional<fs::path> custom_themes_dir() {
    auto dirs = UserDirs::locate();
    if (!dirs) return std::nullopt;
    return dirs->custom_dir() / "themes";
}

std::optional<fs::path> log_dir() {
    auto local = app_dir(local_base());
    if (!local) return std::nullopt;
    return *local / "logs";
}

}  // namespace user_dirs

namespace config {

std::optional<fs::path> config_path() {
    auto roaming = user_dirs::roaming_dir();
    if (!roaming) return std::nullopt;
    return *roaming / "config.toml";
}

}  // namespace config

std::optional<UserDirs> UserDirs::locate() {
    auto roaming = user_dirs::roaming_dir();
    if (!roaming) return std::nullopt;
    auto local = app_dir(user_dirs::local_base());
    return UserDirs{*roaming, local ? *local : *roaming};
}

fs::path UserDirs::custom_dir() const { return roaming / "custom"; }
fs::path UserDirs::custom_codes_dir() const { return custom_dir() / "codes"; }
std::array<fs::path, 2> UserDirs::dictionary_dirs() const { return {custom_dir() / "dicts", downloaded_dicts_dir()}; }
fs::path UserDirs::downloaded_dicts_dir() const { return downloads_dir() / "dicts"; }
fs::path UserDirs::models_dir() const { return downloads_dir() / "models"; }
fs::path UserDirs::downloads_dir() const { return local / "downloads"; }
fs::path UserDirs::cache_dir() const { return local / "cache"; }
fs::path UserDirs::learning_dir() const { return roaming / "learning"; }
fs::path UserDirs::records_dir() const { return roaming / "records"; }
fs::path UserDirs::local_records_dir() const { return local / "records"; }
fs::path UserDirs::input_log_path() const { return local_records_dir() / input_log_name; }

void UserDirs::ensure_created() const {
    // Decided before anything is made: a profile without any entry is a
    // first start, whose restore list must say "nothing to restore".
    bool roaming_new = [this] {
        std::error_code ec;
        fs::directory_iterator listing(roaming, ec);
        return ec || listing == fs::directory_iterator();
    }();

    for (const fs::path& dir :
         {learning_dir(), records_dir(), custom_dir(), downloads_dir(), cache_dir(), local_records_dir()}) {
        if (auto made = fs_util::create_private_dirs(dir); !made) {
            VLOG_WARN("veltrana_platform::user_dirs", "user data folder not created",
                      log::debug_field("dir", dir.native()), log::field("error", made.error().to_string()));
        }
    }

    tighten_permissions();
    migrate_layout();
    remove_stale_temp_files();

    if (roaming_new) {
        if (auto w = fs_util::write_atomically(downloads_dir() / "restore.txt", ""); !w) {
            VLOG_WARN("veltrana_platform::user_dirs", "restore list not written",
                      log::field("error", w.error().to_string()));
        }
    }
}

namespace {

// Removes group and other bits of the entry and, for a folder, of what it
// holds. Links are skipped: chmod would change what they point at.
void tighten_at(const fs::path& path, int depth, std::size_t& budget) {
    if (budget == 0) return;
    --budget;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return;
    if ((st.st_mode & 077) != 0 && st.st_uid == ::geteuid()) ::chmod(path.c_str(), st.st_mode & 07700);
    if (!S_ISDIR(st.st_mode) || depth >= UserDirs::max_depth) return;
    std::error_code ec;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        tighten_at(it->path(), depth + 1, budget);
    }
}

// Whether a process with this id runs (as anybody).
bool process_runs(std::uint64_t pid) {
    if (pid == 0 || pid > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max())) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

void UserDirs::tighten_permissions() const {
    std::size_t budget = max_tightened;
    tighten_at(roaming, 0, budget);
    if (local != roaming) tighten_at(local, 0, budget);
}

void UserDirs::remove_stale_temp_files() const {
    const fs::path folders[] = {roaming,          learning_dir(), records_dir(),     custom_dir(),
                                local,            cache_dir(),    downloads_dir(),   local_records_dir()};
    const auto self = static_cast<std::uint64_t>(::getpid());
    for (const fs::path& folder : folders) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path& entry = it->path();
            std::optional<std::uint64_t> owner = fs_util::temp_path_owner(entry);
            if (!owner) owner = format::file::temp_path_owner(entry);
            // Ours are always plain files; a folder or a link of such a name
            // is somebody else's business.
            std::error_code type_ec;
            if (!owner || *owner == self || process_runs(*owner) || !it->is_regular_file(type_ec) ||
                it->is_symlink(type_ec)) {
                continue;
            }
            std::error_code removed;
            if (fs::remove(entry, removed)) {
                VLOG_INFO("veltrana_platform::user_dirs", "stale temporary file removed",
                          log::debug_field("path", entry.native()));
            }
        }
    }
}

}  // namespace veltrana::platform
