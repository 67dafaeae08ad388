// Keeping the user's folders in order at start-up: made when missing,
// private, in the current layout, without temporary files of ended
// processes.
#include "veltrana-platform/user_dirs/user_dirs.hpp"

#include <limits>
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
