/*
 * Finds the code tables in a folder, supplies fallback word rules, and takes file stamps of the
 * user's auxiliary code sources. The scan yields a list in a fixed order, and the stamps reuse it
 * for the user's table folder. Custom schemes are walked separately, one folder level below
 * "schemes".
 */
#include "veltrana-platform/code_tables.hpp"

#include <algorithm>

#include "scheme/files.hpp"

namespace veltrana::platform::code_tables {

namespace fs = std::filesystem;
namespace files = scheme::files;

std::vector<TableFile> scan(const fs::path& folder) {
    std::vector<TableFile> out;
    for (const auto& entry : files::entries(folder)) {
        const fs::path& path = entry.path();
        if (files::extension_of(path) != "vt") continue;
        if (!files::is_usable_file(path)) continue;
        auto stem = files::utf8_stem(path);
        if (!stem) continue;
        out.push_back({std::move(*stem), path});
    }
    // Sorted by id and then by path, so the result does not depend on the order in which the
    // system lists the folder.
    std::sort(out.begin(), out.end(), [](const TableFile& a, const TableFile& b) {
        if (a.id != b.id) return a.id < b.id;
        return a.path.compare(b.path) < 0;
    });
    return out;
}

scheme::WordRules default_word_rules() {
    auto rules = aux_schemes::word_rules({{"2", "AaBa"}, {"3", "AaBaCa"}, {"4", "AaBaCaZa"}});
    // If the built-in rules fail to parse, callers get empty rules rather than an error.
    return rules ? std::move(*rules) : scheme::WordRules{};
}

std::vector<scheme::FileStamp> aux_source_stamps(const std::optional<fs::path>& user_codes,
                                                 const std::optional<fs::path>& custom) {
    std::vector<fs::path> paths;
    if (user_codes) {
        for (auto& table : scan(*user_codes)) paths.push_back(std::move(table.path));
    }
    if (custom) {
        for (const auto& folder : files::entries(*custom / "schemes")) {
            if (!files::is_folder(folder.path())) continue;
            for (const auto& entry : files::entries(folder.path())) {
                if (files::is_file(entry.path())) paths.push_back(entry.path());
            }
        }
    }
    // The paths come from two sources in listing order; sorting them gives the same stamp list for
    // the same set of files.
    std::sort(paths.begin(), paths.end(), [](const fs::path& a, const fs::path& b) { return a.compare(b) < 0; });
    return scheme::stamps_of(paths);
}

}  // namespace veltrana::platform::code_tables
