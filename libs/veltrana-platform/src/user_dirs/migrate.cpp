/*
 * Moves user data from the old flat roaming folder into the current layout.
 * UserDirs::migrate_layout lists the entries, backs up those that are neither downloads nor cache,
 * then moves each one to where layout_target sends it, with the old dictionaries and the input log
 * handled last. An existing target is not replaced by a move, and what cannot be moved stays in
 * place with a log line, so a later start can try again. Moves rename where possible and otherwise
 * copy under a temporary name first.
 */
#include "veltrana-platform/user_dirs/migrate.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "veltrana-base/json/content.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-platform/fs_util.hpp"

namespace veltrana::platform {

namespace fs = std::filesystem;
using base::err;
namespace log = base::log;
using namespace user_dirs::migrate;

namespace {

// These tables decide what layout_target recognises. The first two match folders only and the last
// two match anything that is not a real folder; a name in none of them, and not covered by its
// special cases, stays where it is.
constexpr std::array<std::string_view, 4> custom_folders = {"codes", "themes", "schemes", "code_dicts"};
constexpr std::array<std::string_view, 2> download_folders = {"models", "glossaries"};
constexpr std::array<std::string_view, 9> record_files = {
    "usage.tsv",       "usage-hourly.tsv", "panel-usage.tsv", "vocab-log.tsv",        "user-vocab.tsv",
    "input-log.jsonl", "api-usage.json",   "api-usage.lock",  "api-usage-hourly.tsv",
};
constexpr std::array<std::string_view, 2> cache_files = {"update.json", "dict-index.json"};

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// What lies at a path, without following a link; not_found also when the
// path cannot be examined.
fs::file_type type_at(const fs::path& p) {
    std::error_code ec;
    fs::file_status st = fs::symlink_status(p, ec);
    if (ec) return fs::file_type::not_found;
    return st.type();
}

bool is_real_folder(const fs::path& p) { return type_at(p) == fs::file_type::directory; }
// A link counts as present even when its target is gone, so a move does not overwrite a dangling
// link.
bool exists_at(const fs::path& p) { return type_at(p) != fs::file_type::not_found; }

// Removes a folder with all it holds, or anything else as a file; links go,
// what they point at stays.
void remove_quietly(const fs::path& p) {
    std::error_code ec;
    fs::remove_all(p, ec);
}

// The entries of a folder as they are listed; an entry that cannot be read
// ends the listing, and an unlistable folder gives none.
std::vector<fs::path> list(const fs::path& dir) {
    // Collected in full before returning, so callers can move or delete the entries without
    // changing a folder that is still being read.
    std::vector<fs::path> out;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) out.push_back(it->path());
    return out;
}

// A rename that never replaces what is at the target: the check before it
// cannot see a file made in between, this can.
base::Result<void, IoError> rename_no_replace(const fs::path& from, const fs::path& to) {
    // With this flag an existing target makes the call fail with EEXIST instead of being replaced.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    int code = errno;
    // A file system without the flag: the caller has checked the target.
    if (code == EINVAL || code == ENOSYS) {
        if (::rename(from.c_str(), to.c_str()) == 0) return {};
        code = errno;
    }
    return err(IoError::from_errno(code));
}

void log_moved(const fs::path& source, const fs::path& to) {
    VLOG_INFO("veltrana_platform::user_dirs::migrate", "user data moved", log::debug_field("source", source.native()),
              log::debug_field("target", to.native()));
}

// A copy in place of a rename that cannot work (another file system): the
// copy goes to a temporary name first, so the target never holds half of it.
base::Result<void, IoError> copy_then_remove(const fs::path& source, const fs::path& to) {
    fs::path name = to.filename();
    std::string text = "item";
    if (!name.empty() && base::text::is_valid_utf8(name.native())) text = name.native();
    // In the target's own folder, so the final rename stays within one file system. For a target
    // "codes" the name is ".codes.moving".
    fs::path tmp = to.parent_path() / ("." + text + ".moving");
    // Clears what an interrupted earlier run left under this name; otherwise the copy would merge
    // into it.
    remove_quietly(tmp);
    auto copied = copy_recursive(source, tmp);
    if (copied) copied = rename_no_replace(tmp, to);
    if (!copied) {
        remove_quietly(tmp);
        return copied;
    }
    std::error_code ec;
    // The source goes only once the copy stands under its final name; a failure before this point
    // leaves it untouched.
    fs::remove_all(source, ec);
    if (ec) return err(IoError::from_code(ec));
    return {};
}

// Two real folders are merged entry by entry; in other cases an existing target wins and the
// source stays. With source a/x, a/y and target b/x, y moves to b/y while a/x remains, and so does
// folder a.
void move_item_at(const fs::path& source, const fs::path& to, int depth) {
    if (is_real_folder(source) && is_real_folder(to)) {
        // At the depth limit the entries are not visited, so a folder that still holds something
        // survives the remove below.
        if (depth < max_depth) {
            for (const fs::path& entry : list(source)) move_item_at(entry, to / entry.filename(), depth + 1);
        }
        std::error_code ec;
        fs::remove(source, ec);  // only when empty
        return;
    }
    if (exists_at(to)) {
        VLOG_WARN("veltrana_platform::user_dirs::migrate", "user data not moved: target already exists",
                  log::debug_field("source", source.native()), log::debug_field("target", to.native()));
        return;
    }
    // The parent must exist before the rename, and is made private because user data goes into it.
    fs::path parent = to.parent_path();
    if (auto made = fs_util::create_private_dirs(parent); !made) {
        VLOG_WARN("veltrana_platform::user_dirs::migrate", "user data folder not created",
                  log::debug_field("dir", parent.native()), log::field("error", made.error().to_string()));
        return;
    }
    auto renamed = rename_no_replace(source, to);
    if (renamed) {
        log_moved(source, to);
        return;
    }
    // The source has vanished since it was listed, perhaps moved by another process, so there is
    // nothing left to do or report.
    if (renamed.error().is_not_found()) return;
    // Other rename errors, such as EXDEV between file systems, lead here. If the target appeared
    // in the meantime, the copy's own final rename refuses to replace it.
    auto copied = copy_then_remove(source, to);
    if (copied) {
        log_moved(source, to);
    } else if (!copied.error().is_not_found()) {
        VLOG_WARN("veltrana_platform::user_dirs::migrate", "user data not moved",
                  log::debug_field("source", source.native()), log::debug_field("target", to.native()),
                  log::field("error", copied.error().to_string()));
    }
}

// Copies one entry and, for a folder, what it holds, stopping at the first error. Parts already
// copied are left behind; copy_then_remove and back_up clear them by deleting their temporary
// folder.
base::Result<void, IoError> copy_at(const fs::path& source, const fs::path& to, int depth) {
    std::error_code ec;
    fs::file_status st = fs::symlink_status(source, ec);
    if (ec) return err(IoError::from_code(ec));
    switch (st.type()) {
        case fs::file_type::regular:
            fs::copy_file(source, to, fs::copy_options::overwrite_existing, ec);
            break;
        case fs::file_type::symlink:
            // copy_symlink fails when the name is taken, so an earlier file or link is removed
            // first; a missing one is no error. A real folder is left alone and makes the copy
            // fail instead.
            if (!is_real_folder(to)) fs::remove(to, ec);
            if (!ec) fs::copy_symlink(source, to, ec);
            break;
        case fs::file_type::directory: {
            // The top entry has depth 0. Stopping with an error, rather than skipping, keeps an
            // incomplete copy from passing as a full one.
            if (depth >= max_depth) {
                return err(IoError::other("folder " + source.string() + " is nested too deep to copy"));
            }
            fs::create_directories(to, ec);
            if (ec) break;
            fs::directory_iterator it(source, ec);
            for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
                fs::path entry = it->path();
                if (auto r = copy_at(entry, to / entry.filename(), depth + 1); !r) return r;
            }
            break;
        }
        default:
            // A pipe, socket or device holds no data to copy, and reading a
            // pipe would wait for a writer that never comes.
            return err(IoError::other(source.string() + " is not a file, link or folder"));
    }
    if (ec) return err(IoError::from_code(ec));
    return {};
}

// The name without its last extension, as the dictionary id it would be.
std::optional<std::string> dictionary_id_of(const fs::path& file) {
    // Only the last extension goes: "a.b.tsv" gives "a.b".
    std::string stem = file.stem().native();
    if (!base::text::is_valid_utf8(stem)) return std::nullopt;
    return stem;
}

bool is_downloaded_dictionary(const fs::path& entry, const std::set<std::string, std::less<>>& ids) {
    // Links and folders do not count as downloaded, even when their name matches an id, so they
    // are treated as the user's own.
    if (type_at(entry) != fs::file_type::regular) return false;
    auto id = dictionary_id_of(entry.filename());
    return id && ids.count(*id) > 0;
}

bool is_under(const fs::path& p, const fs::path& dir) {
    // Compares whole path components, not characters: /a/bc is not under /a/b, while /a/b itself
    // is.
    auto [d, q] = std::mismatch(dir.begin(), dir.end(), p.begin(), p.end());
    return d == dir.end();
}

// The roaming folder's entry names that are text, in byte order.
std::vector<std::string> entry_names(const fs::path& roaming, bool& listed) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(roaming, ec);
    // Tells an unreadable folder from an empty one. It is set before the loop, so an error partway
    // through still leaves it true with the names read so far.
    listed = !ec;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().native();
        if (base::text::is_valid_utf8(name)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Fills a staging folder and renames it to the backup name only when every item was copied, so a
// folder with the final name is a complete backup. Items are paths relative to the roaming folder.
void back_up(const UserDirs& dirs, const std::vector<fs::path>& items) {
    fs::path backup = dirs.roaming / backup_folder_name;
    // The process id keeps two processes starting together out of each other's staging folder.
    fs::path staging =
        dirs.roaming / ("." + std::string(backup_folder_name) + "." + std::to_string(::getpid()) + ".partial");
    remove_quietly(staging);
    base::Result<void, IoError> result;
    for (const fs::path& item : items) {
        fs::path to = staging / item;
        std::error_code ec;
        fs::create_directories(to.parent_path(), ec);
        result =
            ec ? base::Result<void, IoError>(err(IoError::from_code(ec))) : copy_recursive(dirs.roaming / item, to);
        if (!result) break;
    }
    // Does not replace a backup that another process finished first; the check below then finds it
    // and gives no warning.
    if (result) result = rename_no_replace(staging, backup);
    if (result) {
        VLOG_INFO("veltrana_platform::user_dirs::migrate", "user data backed up before moving",
                  log::debug_field("dir", backup.native()), log::field("items", items.size()));
        return;
    }
    remove_quietly(staging);
    if (!exists_at(backup)) {
        VLOG_WARN("veltrana_platform::user_dirs::migrate", "user data not backed up",
                  log::field("error", result.error().to_string()));
    }
}

}  // namespace

namespace user_dirs::migrate {

// Decides by name and kind alone, without touching the disk. Nullopt means the entry is not part
// of the move.
std::optional<fs::path> layout_target(const UserDirs& dirs, std::string_view name, bool is_folder) {
    if (is_folder) {
        if (one_of(custom_folders, name)) return dirs.custom_dir() / name;
        if (one_of(download_folders, name)) return dirs.downloads_dir() / name;
        if (name == "model-p2c") return dirs.models_dir() / "peltaris-serradel";
        return std::nullopt;
    }
    // Must come before the "user" rule below: "user-vocab.tsv" fits both and belongs to the
    // records.
    if (one_of(record_files, name)) return dirs.records_dir() / name;
    if (one_of(cache_files, name)) return dirs.cache_dir() / name;
    // The suffix may stand anywhere in the name, so "user.tsv.bak" follows "user.tsv" to the same
    // folder.
    if (name.starts_with("user") && name.find(".tsv") != std::string_view::npos) return dirs.learning_dir() / name;
    return std::nullopt;
}

void move_item(const fs::path& source, const fs::path& to) { move_item_at(source, to, 0); }

base::Result<void, IoError> copy_recursive(const fs::path& source, const fs::path& to) {
    return copy_at(source, to, 0);
}

// Gathers the ids from both lists of the index, at its old and its new place, since an earlier run
// may already have moved it. An index that is missing or does not parse adds nothing, and its
// dictionaries then count as the user's own.
std::set<std::string, std::less<>> downloaded_dictionary_ids(const UserDirs& dirs) {
    std::set<std::string, std::less<>> ids;
    for (const fs::path& index : {dirs.roaming / "dict-index.json", dirs.cache_dir() / "dict-index.json"}) {
        auto text = fs_util::read_optional(index);
        if (!text || !*text) continue;
        auto doc = base::json::parse(**text);
        if (!doc) continue;
        for (std::string_view list_key : {"dicts", "bundled"}) {
            const base::json::Content* list = doc->find(list_key);
            if (!list) continue;
            for (const base::json::Content& item : list->items()) {
                const base::json::Content* id = item.find("id");
                if (id && id->as_string()) ids.insert(*id->as_string());
            }
        }
    }
    return ids;
}

std::vector<fs::path> backup_items(const UserDirs& dirs, const std::vector<std::string>& names,
                                   const std::set<std::string, std::less<>>& downloaded_ids) {
    std::vector<fs::path> items;
    for (const std::string& name : names) {
        auto to = layout_target(dirs, name, is_real_folder(dirs.roaming / name));
        // Entries bound for the downloads or cache folder are left out of the backup.
        if (!to || is_under(*to, dirs.downloads_dir()) || is_under(*to, dirs.cache_dir())) continue;
        items.emplace_back(name);
    }
    fs::path old_dicts = dirs.roaming / "dicts";
    if (is_real_folder(old_dicts)) {
        for (const fs::path& entry : list(old_dicts)) {
            if (is_downloaded_dictionary(entry, downloaded_ids)) continue;
            items.push_back(fs::path("dicts") / entry.filename());
        }
    }
    return items;
}

}  // namespace user_dirs::migrate

// The order matters: names and ids are read first, the backup is made before anything moves, and
// the input log comes last.
void UserDirs::migrate_layout() const {
    bool listed = false;
    std::vector<std::string> names = entry_names(roaming, listed);
    if (!listed) return;
    // Read once and used for both the backup and the move, so the two agree on which dictionaries
    // were downloaded.
    auto ids = downloaded_dictionary_ids(*this);

    // An existing backup is kept as it is, so later starts do not overwrite the earliest copy with
    // a partly moved folder.
    if (!exists_at(roaming / backup_folder_name)) {
        auto items = backup_items(*this, names, ids);
        if (!items.empty()) back_up(*this, items);
    }

    for (const std::string& name : names) {
        fs::path source = roaming / name;
        if (auto to = layout_target(*this, name, is_real_folder(source))) move_item(source, *to);
    }

    fs::path old_dicts = roaming / "dicts";
    if (is_real_folder(old_dicts)) {
        for (const fs::path& entry : list(old_dicts)) {
            // layout_target has no rule for "dicts" because its files split here, by id, between
            // the downloaded and the custom dictionaries.
            fs::path home = is_downloaded_dictionary(entry, ids) ? downloaded_dicts_dir() : custom_dir() / "dicts";
            move_item(entry, home / entry.filename());
        }
        std::error_code ec;
        fs::remove(old_dicts, ec);  // only when empty
    }

    // The input log holds every committed text and is kept on this computer:
    // it moved from the roaming folder, which may follow the user to other
    // machines, to the local one.
    const fs::path roaming_input_log = records_dir() / input_log_name;
    // Runs after the loop, which may just have put the log into the records folder. Equal paths
    // mean the log is already in place.
    if (roaming_input_log != input_log_path() && exists_at(roaming_input_log)) {
        move_item(roaming_input_log, input_log_path());
    }
}

}  // namespace veltrana::platform
