#include "veltrana-platform/resources.hpp"

#include <cstdlib>
#include <mutex>
#include <system_error>

namespace veltrana::platform::resources {

namespace fs = std::filesystem;

namespace {

bool is_folder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// How far above the program's folder a "build" folder is looked for:
// build/<config>/apps/<app>/ is the deepest layout of our own tree.
constexpr int build_folder_levels = 5;

std::optional<fs::path> running_program() {
    std::error_code ec;
    fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec || program.empty()) return std::nullopt;
    return program;
}

std::mutex fixed_mutex;
std::optional<fs::path> fixed_folder;

}  // namespace

bool is_data_root(const fs::path& folder) { return is_folder(folder / "data") || is_folder(folder / "assets"); }

std::optional<fs::path> install_data_dir_of(const fs::path& program) {
    if (!program.has_parent_path()) return std::nullopt;
    fs::path dir = program.parent_path();
    if (dir.empty()) return std::nullopt;
    if (is_data_root(dir)) return dir;

    fs::path name = dir.filename();
    fs::path parent = dir.parent_path();
    if ((name == "release" || name == "debug") && parent.filename() == "target" && parent.has_parent_path()) {
        fs::path root = parent.parent_path();
        if (root != parent && is_data_root(root)) return root;
    }

    fs::path up = dir;
    for (int level = 0; level < build_folder_levels; ++level) {
        fs::path above = up.parent_path();
        if (up.filename() == "build" && above != up && is_data_root(above)) return above;
        if (above == up) break;
        up = std::move(above);
    }
    return std::nullopt;
}

std::optional<fs::path> install_data_dir() {
    auto program = running_program();
    if (!program) return std::nullopt;
    return install_data_dir_of(*program);
}

std::optional<fs::path> resource_folder() {
    {
        std::lock_guard lock(fixed_mutex);
        if (fixed_folder) return fixed_folder;
    }
    return find_resource_folder();
}

std::optional<fs::path> find_resource_folder() {
    if (const char* value = std::getenv("VELTRANA_RESOURCES"); value != nullptr && *value != '\0') {
        return fs::path(value);
    }
    if (auto root = install_data_dir()) return root;
    auto program = running_program();
    if (!program || !program->has_parent_path()) return std::nullopt;
    return program->parent_path();
}

void set_resource_folder(fs::path folder) {
    std::lock_guard lock(fixed_mutex);
    fixed_folder = std::move(folder);
}

std::optional<fs::path> data_path(std::string_view relative) {
    auto root = resource_folder();
    if (!root) return std::nullopt;
    return *root / fs::path(relative);
}

std::optional<fs::path> builtin_schemes_dir(const fs::path& install_root) {
    fs::path dir = install_root / "data" / "generated" / "schemes";
    if (is_folder(dir)) return dir;
    return std::nullopt;
}

}  // namespace veltrana::platform::resources
