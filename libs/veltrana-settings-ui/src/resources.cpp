/*
 * Finds a resource by trying up to three roots in turn: the environment's, the one beside the
 * program, then the installed data folder. The first that holds the entry wins, and a root without
 * it falls through to the next.
 */
#include "veltrana-settings-ui/resources.hpp"

#include <cstdlib>
#include <system_error>
#include <unistd.h>

#include "veltrana-platform/resources.hpp"

namespace veltrana::settings_ui {

namespace {

std::optional<std::filesystem::path> program_path() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty()) return std::nullopt;
    return self;
}

bool entry_exists(const std::filesystem::path& path) {
    std::error_code ec;
    // The link itself is checked, so a dangling symlink counts as present; a path that cannot be
    // examined counts as absent.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace

std::optional<std::filesystem::path> resources_dir(std::string_view relative) {
    const std::filesystem::path rel(relative);
    if (const char* env = std::getenv("VELTRANA_RESOURCES"); env && *env) {
        std::filesystem::path candidate = std::filesystem::path(env) / rel;
        if (entry_exists(candidate)) return candidate;
    }
    if (auto self = program_path(); self && self->parent_path().has_parent_path()) {
        // A program at /usr/bin/app looks in /usr/share/veltrana/resources.
        std::filesystem::path candidate = self->parent_path().parent_path() / "share/veltrana/resources" / rel;
        if (entry_exists(candidate)) return candidate;
    }
    if (auto root = platform::resources::install_data_dir()) {
        std::filesystem::path candidate = *root / rel;
        if (entry_exists(candidate)) return candidate;
    }
    return std::nullopt;
}

}  // namespace veltrana::settings_ui
