/*
 * Decides by resolved path components whether a path lies below a root, and retires a file by
 * renaming it into a sibling folder; move_aside does not call is_inside, so a caller that needs
 * that limit must check first.
 */
#include "library/files.hpp"

#include <algorithm>
#include <system_error>

#include "settings/text.hpp"
#include "veltrana-platform/fs_util.hpp"

namespace veltrana::settings::library::files {

bool is_inside(const std::filesystem::path& path, const std::filesystem::path& root) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::weakly_canonical(root, ec);
    if (ec || base.empty()) return false;
    const std::filesystem::path full = std::filesystem::weakly_canonical(path, ec);
    if (ec) return false;
    auto b = base.begin();
    auto f = full.begin();
    // Comparing whole components keeps /d/down from matching /d/downloads/a.vt, as a plain string
    // prefix would.
    for (; b != base.end(); ++b, ++f) {
        // A trailing empty component stands for a final separator.
        if (b->empty()) continue;
        if (f == full.end() || *f != *b) return false;
    }
    // A component left over means that the path goes deeper than the root; the root itself has
    // none and gives false.
    for (; f != full.end(); ++f) {
        if (!f->empty()) return true;
    }
    return false;
}

base::Result<void, std::string> move_aside(const std::filesystem::path& file) {
    const std::filesystem::path removed = file.parent_path() / "removed";
    if (auto made = platform::fs_util::create_private_dirs(removed); !made) {
        return base::err(settings::text("library.remove_failed", {{"error", made.error().to_string()}}));
    }
    if (!file.has_filename()) return base::err(settings::text("library.bad_name"));
    std::error_code ec;
    std::filesystem::rename(file, removed / file.filename(), ec);
    if (ec) return base::err(settings::text("library.remove_failed", {{"error", ec.message()}}));
    return {};
}

}  // namespace veltrana::settings::library::files
