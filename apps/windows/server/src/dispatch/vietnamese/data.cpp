/*
 * Opens the two generated files that Vietnamese input reads and answers completion queries from
 * the word list. Both loaders return none without a warning of their own when generated_file gives
 * no path, and none with a warning when the file will not open, so a caller must cope with either
 * piece being absent.
 */
#include "dispatch/vietnamese_data.hpp"

#include "assembly/assemble.hpp"
#include "assembly/paths.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-core/word_list/suggestions.hpp"

namespace veltrana::server::dispatch {

namespace fs = std::filesystem;
namespace log = base::log;

std::vector<std::string> VietnameseWords::completions(std::string_view display, std::string_view converted,
                                                      std::size_t limit) const {
    return core::word_list::suggestions(list_, display, converted, limit);
}

std::optional<VietnameseWords> load_vietnamese_words(const fs::path& resources) {
    auto path = assembly::generated_file(resources, "vietnamese.vt");
    if (!path) return std::nullopt;
    auto list = assembly::open_word_list(*path);
    if (!list) {
        VLOG_WARN("veltrana_server::assembly", "vietnamese word list unreadable",
                  log::field("error", list.error().to_string()), log::field("path", path->string()));
        return std::nullopt;
    }
    return VietnameseWords(std::move(*list));
}

std::optional<VietnameseGlossary> load_vietnamese_glossary(const fs::path& resources,
                                                           const std::optional<platform::UserDirs>& dirs) {
    auto path = assembly::generated_file(resources, "vietnamese-chinese.vt");
    if (!path) return std::nullopt;
    // The shipped glossary decides whether there is a result at all: when it fails, the personal
    // entries are not even opened.
    auto glossary = Glossary::open_file(Language::Chinese, *path);
    if (!glossary) {
        VLOG_WARN("veltrana_server::assembly", "vietnamese-chinese glossary unreadable",
                  log::field("error", glossary.error().to_string()), log::field("path", path->string()));
        return std::nullopt;
    }
    // Without user folders the personal glossary is given no path, so its save() reports success
    // without writing and the entries last no longer than the object.
    PersonalGlossary personal = dirs ? PersonalGlossary::open(Language::Chinese,
                                                              dirs->learning_dir() / vietnamese_personal_file)
                                     : PersonalGlossary(Language::Chinese);
    return VietnameseGlossary(std::move(*glossary), std::move(personal));
}

}  // namespace veltrana::server::dispatch
