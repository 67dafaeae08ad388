/*
 * Turns the configured learning language into a language value and finds the glossary file for a
 * language among the downloaded and bundled ones.
 */
#include "assembly/glossary.hpp"

#include "assembly/paths.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-platform/config/model.hpp"
#include "veltrana-translate/glossary.hpp"

#include <string>

namespace veltrana::server::assembly {

namespace fs = std::filesystem;
namespace log = base::log;

// An empty result means only that learning is switched off. A code that cannot be parsed is logged
// and becomes English.
std::optional<Language> learning_language(const platform::config::GeneralConfig& general) {
    if (platform::config::general::learning_language_off(general)) return std::nullopt;
    auto parsed = core::language::parse(general.learning_language);
    if (parsed) return *parsed;
    VLOG_WARN("veltrana_server::assembly", "不认识的学习语言，按英文", log::field("code", general.learning_language));
    return Language::English;
}

std::optional<fs::path> find_glossary(const fs::path& resources, const std::optional<fs::path>& downloads,
                                      Language language) {
    const std::string code(translate::glossary::language_code(language));
    const fs::path bundled = resources / "data" / "generated";
    std::vector<fs::path> candidates;
    if (downloads) candidates.push_back(*downloads / "glossaries" / ("glossary-" + code + ".vt"));
    candidates.push_back(bundled / ("glossary-" + code + ".vt"));
    candidates.push_back(bundled / ("glossary-" + code + ".tsv"));
    // The first candidate that is a file wins, so a downloaded glossary goes before the bundled
    // ones, and a bundled `.vt` before the `.tsv`. Only presence is checked here, not whether the
    // content can be read.
    for (const fs::path& candidate : candidates) {
        if (is_file(candidate)) return candidate;
    }
    // For Chinese a missing glossary gives the same empty result, but without the warning.
    if (language != Language::Chinese) {
        VLOG_WARN("veltrana_server::assembly", "no glossary found for the learning language",
                  log::field("language", code), log::field("bundled", bundled.string()));
    }
    return std::nullopt;
}

}  // namespace veltrana::server::assembly
