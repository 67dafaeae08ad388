/*
 * Lists, describes and removes downloaded glossaries, and works out which languages have one.
 * Without user folders list comes back empty and remove fails, while languages can still find
 * installed files. Nothing is cached: list, languages and remove each locate the folders and look
 * at the disk again, so their answers follow its current state. The user_folders functions at the
 * end only derive paths.
 */
#include "library/glossaries.hpp"

#include <array>
#include <system_error>

#include "library/files.hpp"
#include "settings/text.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-platform/scheme/dictionary_kinds.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"
#include "veltrana-settings-ui/resources.hpp"

#define LOG_TARGET "veltrana_settings::library"

namespace veltrana::settings::library::glossaries {

namespace log = base::log;

namespace {

constexpr std::uint16_t glossary_kind = 3;

// languages() reports in this order, and a language missing here is never reported, even if its
// file exists.
constexpr std::array<core::Language, 6> all_languages = {core::Language::Chinese,  core::Language::English,
                                                         core::Language::Japanese, core::Language::Spanish,
                                                         core::Language::Vietnamese, core::Language::German};

std::optional<std::filesystem::path> downloads_dir() {
    auto dirs = platform::UserDirs::locate();
    if (!dirs) return std::nullopt;
    return dirs->downloads_dir();
}

bool is_file(const std::filesystem::path& path) {
    // The error-code overload keeps a failed lookup from throwing; such a path counts as no file.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::string_view language_code(core::Language language) {
    // Indexed by the enumerator's numeric value, so the order must match core::Language and the
    // value must stay below 6; value 2 gives "ja".
    static constexpr std::array<std::string_view, 6> codes = {"zh", "en", "ja", "es", "vi", "de"};
    return codes[static_cast<std::size_t>(language)];
}

LibraryEntry open_entry(std::string_view id, const std::filesystem::path& path) {
    auto container = platform::scheme::dictionary_kinds()->open_container(path, glossary_kind);
    LibraryEntry e;
    e.id = std::string(id);
    if (!container) {
        VLOG_WARN(LOG_TARGET, "downloaded glossary unreadable", log::field("path", path.string()),
                  log::field("error", container.error()));
        // A file that does not open is still returned, named by its id and flagged broken, so it
        // stays in the list and remove can still be asked for it.
        e.name = std::string(id);
        e.broken = true;
        return e;
    }
    const platform::scheme::ContainerMetadata& meta = (*container)->metadata();
    e.name = meta.name;
    e.license = meta.license;
    e.version = meta.version;
    e.entries = meta.entries;
    return e;
}

std::vector<LibraryEntry> list() {
    std::vector<LibraryEntry> out;
    auto downloads = downloads_dir();
    if (!downloads) return out;
    for (const files::Listed& f : files::dictionary_files(*downloads / "glossaries")) {
        out.push_back(open_entry(f.stem, f.path));
    }
    return out;
}

bool has_glossary(const std::optional<std::filesystem::path>& downloads, core::Language language) {
    // For the code "ja" the stem is "glossary-ja". The downloaded .vt is tried first, then the
    // installed .vt, then the installed .tsv, and the first hit settles it. An empty downloads
    // skips only the first test.
    const std::string stem = "glossary-" + std::string(language_code(language));
    if (downloads && is_file(*downloads / "glossaries" / (stem + ".vt"))) return true;
    if (settings_ui::resources_dir("data/generated/" + stem + ".vt")) return true;
    return settings_ui::resources_dir("data/generated/" + stem + ".tsv").has_value();
}

std::vector<core::Language> languages() {
    const auto downloads = downloads_dir();
    std::vector<core::Language> out;
    for (core::Language l : all_languages) {
        if (has_glossary(downloads, l)) out.push_back(l);
    }
    return out;
}

base::Result<void, std::string> remove(std::string_view id) {
    auto downloads = downloads_dir();
    if (!downloads) return base::err(settings::text("common.no_data_dir"));
    const std::filesystem::path folder = *downloads / "glossaries";
    for (const files::Listed& f : files::dictionary_files(folder)) {
        // The id is only compared with listed stems, never joined into a path.
        if (f.stem != id) continue;
        if (!files::is_inside(f.path, *downloads)) return base::err(settings::text("library.bad_name"));
        return files::move_aside(f.path);
    }
    return base::err(settings::text("library.gone"));
}

}  // namespace veltrana::settings::library::glossaries

namespace veltrana::settings::user_folders {

std::optional<std::filesystem::path> themes_dir() {
    auto dirs = platform::UserDirs::locate();
    if (!dirs) return std::nullopt;
    return dirs->custom_dir() / "themes";
}

std::optional<std::filesystem::path> input_log_path() {
    auto dirs = platform::UserDirs::locate();
    if (!dirs) return std::nullopt;
    return dirs->input_log_path();
}

}  // namespace veltrana::settings::user_folders
