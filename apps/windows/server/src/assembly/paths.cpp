/*
 * Builds the fixed paths under the resource folder and returns those that exist. The lookups all
 * end in is_file or is_folder, which take an error code instead of throwing, so a path that cannot
 * be queried counts as absent.
 */
#include "assembly/paths.hpp"

#include <system_error>

namespace veltrana::server::assembly {

namespace fs = std::filesystem;

bool is_file(const fs::path& path) {
    std::error_code ec;
    // status follows links, so a link is judged by its target: one to a folder is not a file.
    const fs::file_status status = fs::status(path, ec);
    return !ec && fs::exists(status) && !fs::is_directory(status);
}

bool is_folder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec) && !ec;
}

std::optional<fs::path> generated_file(const fs::path& resources, std::string_view name) {
    fs::path path = resources / "data" / "generated" / fs::path(name);
    if (is_file(path)) return path;
    return std::nullopt;
}

std::optional<fs::path> emoji_file(const fs::path& resources, std::string_view name) {
    fs::path path = resources / "assets" / "emoji" / fs::path(name);
    if (is_file(path)) return path;
    return std::nullopt;
}

std::vector<fs::path> emoji_list_paths(const fs::path& resources) {
    std::vector<fs::path> paths;
    for (std::string_view name : {"emoji-zh.tsv", "emoji-en.tsv"}) {
        // A missing table is left out, so the result may hold two, one or no paths.
        if (auto path = emoji_file(resources, name)) paths.push_back(std::move(*path));
    }
    return paths;
}

std::optional<fs::path> generated_folder(const fs::path& resources, std::string_view name) {
    fs::path path = resources / "data" / "generated" / fs::path(name);
    if (is_folder(path)) return path;
    return std::nullopt;
}

std::optional<fs::path> schemes_folder(const fs::path& resources) { return generated_folder(resources, "schemes"); }

// The last resort, so the path is returned without asking whether the file is there.
fs::path sample_dictionary(const fs::path& resources) { return resources / "assets" / "sample" / "dict.tsv"; }

}  // namespace veltrana::server::assembly
