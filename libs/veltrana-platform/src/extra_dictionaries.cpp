/*
 * Finds dictionary files in the bundled folder and the user's folders and opens the ones the
 * configuration allows. A scan reduces a folder to one file per id in a fixed order; load_all then
 * applies a different rule to each kind of folder and opens the chosen files one by one. A file
 * that fails to open is logged and left out, so the others still load.
 */
#include "veltrana-platform/extra_dictionaries.hpp"

#include <algorithm>

#include "scheme/files.hpp"
#include "veltrana-base/log/log.hpp"

// The log macros take the target as a literal.
#define LOG_TARGET "veltrana_platform::extra_dictionaries"

namespace veltrana::platform::extra_dictionaries {

namespace fs = std::filesystem;
namespace log = base::log;
namespace files = scheme::files;

namespace {

bool contains(const std::vector<std::string>& list, std::string_view id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

// The extension is compared without its dot. A file with no usable name or stem is passed over
// silently, so the caller sees no error for it.
std::vector<DictionaryFile> scan_dir(const fs::path& folder) {
    std::vector<DictionaryFile> found;
    for (const auto& entry : files::entries(folder)) {
        const fs::path& path = entry.path();
        auto name = files::utf8_name(path);
        if (!name || name->starts_with('.')) continue;
        std::string ext = files::extension_of(path);
        if (ext != "tsv" && ext != "vt") continue;
        if (!files::is_usable_file(path)) continue;
        auto stem = files::utf8_stem(path);
        if (!stem) continue;
        found.push_back({std::move(*stem), ext == "tsv", path});
    }
    // Equal ids must end up side by side, since unique below only drops neighbours. Within an id
    // the .vt file comes first and so wins: a.tsv, a.vt and b.tsv give a.vt and b.tsv.
    std::sort(found.begin(), found.end(), [](const DictionaryFile& a, const DictionaryFile& b) {
        if (a.id != b.id) return a.id < b.id;
        if (a.is_text != b.is_text) return !a.is_text;
        return a.path.compare(b.path) < 0;
    });
    found.erase(std::unique(found.begin(), found.end(),
                            [](const DictionaryFile& a, const DictionaryFile& b) { return a.id == b.id; }),
                found.end());
    return found;
}

scheme::Opened<scheme::Dictionary> open_dictionary_file(const fs::path& path) {
    return files::open_container_or_text<scheme::Dictionary>(
        path, [](const scheme::DictionaryKinds& k, const fs::path& p) { return k.open_dictionary(p); },
        [](const scheme::DictionaryKinds& k, std::string_view text) { return k.parse_dictionary(text); });
}

std::optional<ExtraDictionary> load_one(std::string_view id, const fs::path& path) {
    auto dictionary = open_dictionary_file(path);
    if (!dictionary) {
        VLOG_WARN(LOG_TARGET, "附加词库加载失败，跳过", log::field("file", path.string()),
                  log::field("error", dictionary.error()));
        return std::nullopt;
    }
    const scheme::ContainerMetadata* meta = (*dictionary)->metadata();
    VLOG_INFO(LOG_TARGET, "附加词库已加载", log::field("name", meta ? std::string_view(meta->name) : id),
              log::field("file", path.string()), log::field("entries", (*dictionary)->slot_count()),
              log::field("license", meta ? std::string_view(meta->license) : std::string_view()));
    // The flag follows the id taken from the file name, not the name in the metadata.
    return ExtraDictionary{std::move(*dictionary), id == "general"};
}

// A bundled "general" is on unless disabled, other bundled files are off unless listed in domains,
// and user files are on unless disabled. Ids are made unique only within one folder, so two user
// folders holding the same id both contribute a dictionary.
std::vector<ExtraDictionary> load_all(const std::optional<fs::path>& bundled, std::span<const fs::path> user_folders,
                                      const config::DictionariesConfig& config) {
    std::vector<ExtraDictionary> out;
    auto add = [&](std::optional<ExtraDictionary> d) {
        if (d) out.push_back(std::move(*d));
    };
    bool bundled_general = false;
    if (bundled) {
        for (const auto& file : scan_dir(*bundled)) {
            if (file.id == "general") {
                // Set because the file is present, whether or not it is then loaded; the user's
                // own "general" is skipped in either case.
                bundled_general = true;
                if (!contains(config.disabled, "general")) add(load_one(file.id, file.path));
            } else if (contains(config.domains, file.id)) {
                add(load_one(file.id, file.path));
            } else {
                VLOG_DEBUG(LOG_TARGET, "bundled domain dictionary off, skipped", log::field("name", file.id));
            }
        }
    }
    for (const auto& folder : user_folders) {
        for (const auto& file : scan_dir(folder)) {
            if (contains(config.disabled, file.id)) {
                VLOG_DEBUG(LOG_TARGET, "extra dictionary disabled, skipped", log::field("name", file.id));
            } else if (file.id == "general" && bundled_general) {
                VLOG_DEBUG(LOG_TARGET, "general dictionary is bundled, user copy skipped",
                           log::field("file", file.path.string()));
            } else {
                add(load_one(file.id, file.path));
            }
        }
    }
    return out;
}

// Uses the same scan as loading, so a .tsv hidden by a .vt of the same id gets no stamp, while
// files that the configuration turns off do.
std::vector<scheme::FileStamp> list(const fs::path& folder) {
    std::vector<fs::path> paths;
    for (auto& file : scan_dir(folder)) paths.push_back(std::move(file.path));
    return scheme::stamps_of(paths);
}

}  // namespace veltrana::platform::extra_dictionaries
