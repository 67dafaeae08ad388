/*
 * Loads the installed dictionaries into memory for deriving readings. Paths are gathered first and
 * loaded afterwards in the same order, so the base dictionary leads whenever it exists and opens.
 * A missing base or folder just shortens the result, which can be empty.
 */
#include "library/reference.hpp"

#include "library/files.hpp"
#include "library/library.hpp"
#include "library/resources.hpp"
#include "veltrana-base/log/log.hpp"

#define LOG_TARGET "veltrana_settings::library"

namespace veltrana::settings::library {

namespace log = base::log;

std::vector<dictionary::Dictionary> reference_dictionaries() {
    std::vector<std::filesystem::path> paths;
    if (auto base = resources_dir("data/generated/dict.vt")) paths.push_back(*base);
    if (auto dicts = resources_dir("data/generated/dicts")) {
        for (const files::Listed& f : files::dictionary_files(*dicts)) {
            // Feature tables lie in the same folder but are not wanted as a source here.
            if (!is_feature_table(f.path)) paths.push_back(f.path);
        }
    }
    std::vector<dictionary::Dictionary> out;
    for (const std::filesystem::path& path : paths) {
        auto dict = dictionary::Dictionary::load(path);
        if (!dict) {
            VLOG_WARN(LOG_TARGET, "参考词库打不开", log::field("path", path.string()),
                      log::field("error", dict.error().to_string()));
            continue;
        }
        out.push_back(std::move(*dict));
    }
    return out;
}

}  // namespace veltrana::settings::library
