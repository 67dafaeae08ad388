#include "veltrana-platform/pronunciations.hpp"

#include "scheme/files.hpp"
#include "veltrana-base/log/log.hpp"

namespace veltrana::platform::pronunciations {

namespace fs = std::filesystem;
namespace log = base::log;

scheme::Opened<scheme::WordList> open_word_list_file(const fs::path& path) {
    return scheme::files::open_container_or_text<scheme::WordList>(
        path, [](const scheme::DictionaryKinds& k, const fs::path& p) { return k.open_word_list(p); },
        [](const scheme::DictionaryKinds& k, std::string_view text) { return k.parse_word_list(text); });
}

std::shared_ptr<const scheme::WordList> load(const fs::path& path) {
    auto list = open_word_list_file(path);
    if (!list) {
        VLOG_WARN("veltrana_platform::pronunciations", "english pronunciations failed to load",
                  log::field("error", list.error()), log::field("path", path.string()));
        return nullptr;
    }
    VLOG_INFO("veltrana_platform::pronunciations", "english pronunciations loaded",
              log::field("words", (*list)->entry_count()));
    return std::move(*list);
}

}  // namespace veltrana::platform::pronunciations
