/*
 * Lets the user pick files and imports them one by one on a detached thread. pick_and_start works
 * out the folders, opens the dialog, marks the job as running and starts thread_main. That calls
 * run, which sends each path through import_one and gathers the report, then puts the result into
 * the job and wakes the window. The kind decides on the output folder, the file types offered and
 * the importer used.
 */
#include "jobs/import.hpp"

#include <system_error>
#include <thread>
#include <utility>

#include "jobs/download/unpack.hpp"
#include "veltrana-settings-ui/reference.hpp"
#include "veltrana-settings-ui/system.hpp"
#include "settings/text.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-dictionary/import/code_tables.hpp"
#include "veltrana-dictionary/import/scel.hpp"
#include "veltrana-dictionary/import/word_list.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"

#define LOG_TARGET "veltrana_settings::jobs::import"

namespace veltrana::settings::jobs::import {

namespace {

namespace fs = std::filesystem;
namespace log = base::log;
using dictionary::DictionaryError;

constexpr ImportKind dictionaries = 0;
constexpr ImportKind code_tables = 1;
// The words a report line names at most before "…".
constexpr std::size_t named_skips = 5;

std::string display_name(const fs::path& path) {
    // A path that ends in a slash has no file name, and the whole path is shown then. Bytes that
    // are not UTF-8 are replaced, so the name can go into a message.
    const fs::path name = path.filename();
    return base::text::from_utf8_lossy((name.empty() ? path : name).string());
}

std::string imported_line(std::string_view name, std::size_t entries) {
    return text("import.imported", {{"name", name}, {"n", entries}});
}

std::string skipped_text(const std::vector<std::string>& words) {
    std::string listed;
    // With 7 skipped words the list holds the first five, n is 7 and more is "…"; with exactly 5,
    // more stays empty.
    for (std::size_t i = 0; i < words.size() && i < named_skips; ++i) {
        if (i != 0) listed += text("common.list_separator");
        listed += words[i];
    }
    return text("import.skipped",
                {{"n", words.size()}, {"words", listed}, {"more", words.size() > named_skips ? "…" : ""}});
}

std::string failure_line(const fs::path& path, const DictionaryError& error) {
    const std::string file = display_name(path);
    switch (error.kind()) {
        // For both kinds the report line names just the file, without the error's own wording; the
        // full path goes to the log.
        case DictionaryError::Kind::Parse:
        case DictionaryError::Kind::Corrupt:
            VLOG_WARN(LOG_TARGET, "导入失败，格式不对", log::field("source", path.string()));
            return text("import.bad_format", {{"file", file}});
        case DictionaryError::Kind::NoCodeEntries: return text("import.no_codes", {{"file", file}});
        case DictionaryError::Kind::NoDerivableWords: return text("import.no_words", {{"file", file}});
        default: break;
    }
    // The remaining kinds have no message of their own, so the error's wording goes into the log
    // and the report line alike.
    const std::string shown = error.fmt();
    VLOG_WARN(LOG_TARGET, "导入失败", log::field("source", path.string()), log::field("error", shown));
    return text("import.failed", {{"file", file}, {"error", shown}});
}

// The written file's stem, when it is text.
std::optional<std::string> id_of(const fs::path& written) {
    // stem() drops the last extension only: a.b.vt gives a.b. Without a usable stem there is no
    // id, although the file was written.
    std::string stem = written.stem().string();
    if (stem.empty() || !base::text::is_valid_utf8(stem)) return std::nullopt;
    return stem;
}

// A picked ".vtz" unpacks the way a downloaded one does: streamed, capped,
// and proven to be a dictionary before the importer copies it.
base::Result<void, format::file::FormatError> unpack_dictionary(const fs::path& source, const fs::path& target) {
    // The metadata is dropped, as the result type carries only success or the error. The size cap
    // is the default of 1 GiB.
    auto unpacked = container::unpack_compressed(source, target, format::file::DataKind::Dictionary);
    if (!unpacked) return base::err(std::move(unpacked).error());
    return {};
}

// What one path yields: the report text, set for success and failure alike, and the written file,
// which is absent when the import failed.
struct Line {
    std::string text;
    std::optional<fs::path> written;
};

// Picks the importer by kind and turns its outcome into a Line. The import_code_tables kind is
// settled at once. The others get a second attempt: an error of kind ShapeCodes is not final but
// sends the same file on to the code table importer, and only that one's error is then reported.
Line import_one(ImportKind kind, const fs::path& path, const Folders& folders, const CodeScheme& scheme,
                std::span<const dictionary::Dictionary> references) {
    if (kind == import_code_tables) {
        auto done = dictionary::aux_code_table::import::import_dict_yaml(path, folders.output);
        if (!done) return {failure_line(path, done.error()), std::nullopt};
        return {text("import.code_table_report", {{"name", done->name},
                                                  {"read", done->read},
                                                  {"with_code", done->with_code},
                                                  {"no_code", done->no_code},
                                                  {"skipped", done->skipped}}),
                done->path};
    }
    std::optional<DictionaryError> failed;
    if (kind == code_tables) {
        auto done = dictionary::import::scel::import(path, folders.output, unpack_dictionary);
        if (done) return {imported_line(done->name, done->entries), done->path};
        failed = std::move(done).error();
    } else {
        auto done = dictionary::import::import_dictionary_file(path, folders.output, references, unpack_dictionary);
        if (done) {
            std::string line = imported_line(done->dictionary.name, done->dictionary.entries);
            // The skipped words are optional; absent or empty, they leave the line as it is.
            if (done->skipped && !done->skipped->empty()) line += skipped_text(*done->skipped);
            return {std::move(line), done->dictionary.path};
        }
        failed = std::move(done).error();
    }
    // Every success above has returned, so failed holds a value here. The merge writes to
    // folders.code_tables, which for the dictionaries kind is not folders.output.
    if (failed->kind() == DictionaryError::Kind::ShapeCodes) {
        auto merged = dictionary::code_table::import_source(path, folders.code_tables, scheme.id);
        if (!merged) return {failure_line(path, merged.error()), std::nullopt};
        return {text("import.merged", {{"name", merged->name}, {"n", merged->rows}, {"code", scheme.label}}),
                merged->path};
    }
    return {failure_line(path, *failed), std::nullopt};
}

}  // namespace

// The second folder is the same for each kind, because a file imported as a dictionary may turn
// out to hold shape codes and is then merged there. Only the output folder depends on the kind,
// and a value that matches neither test is handled like dictionaries.
std::optional<Folders> folders_for(ImportKind kind) {
    auto dirs = platform::UserDirs::locate();
    if (!dirs) return std::nullopt;
    const fs::path custom = dirs->custom_dir();
    const fs::path tables = custom / "code_dicts";
    if (kind == import_code_tables) return Folders{dirs->custom_codes_dir(), tables};
    if (kind == code_tables) return Folders{tables, tables};
    return Folders{custom / "dicts", tables};
}

ImportResult run(ImportKind kind, const std::vector<fs::path>& paths, const Folders& folders,
                 const CodeScheme& scheme, std::span<const dictionary::Dictionary> references) {
    ImportResult report;
    report.kind = kind;
    // A failed file does not stop the rest. The report gets one line per path, in the order of
    // paths, while imported can be shorter: three paths with one failure give three lines and at
    // most two ids.
    for (const fs::path& path : paths) {
        Line line = import_one(kind, path, folders, scheme, references);
        if (line.written) {
            if (auto id = id_of(*line.written)) report.imported.push_back(std::move(*id));
        }
        report.report.push_back(std::move(line.text));
    }
    return report;
}

void thread_main(ImportKind kind, std::vector<fs::path> paths, Folders folders, CodeScheme scheme,
                 std::shared_ptr<ImportJob> job, Waker waker) {
    // Loaded once for the whole run, and only when word lists may need it.
    const std::vector<dictionary::Dictionary> references =
        kind == dictionaries ? settings_ui::reference_dictionaries() : std::vector<dictionary::Dictionary>{};
    // The result has to be in place before the wake, or the window could look for it too early and
    // find nothing.
    job->result.put(run(kind, paths, folders, scheme, references));
    if (waker) waker();
}

base::Result<bool, std::string> pick_and_start(const std::shared_ptr<ImportJob>& job, settings_ui::System& system,
                                               ImportKind kind, CodeScheme scheme, Waker waker) {
    // Resolved before the dialog opens, so that nobody picks files in vain when there is no user
    // folder.
    auto folders = folders_for(kind);
    if (!folders) return base::err(text("common.no_data_dir"));
    settings_ui::OpenDialog dialog;
    if (kind == import_code_tables) {
        dialog.title = text("input.import_code_table");
        dialog.types.push_back({text("import.code_table_files"), "yaml *.yml *.vt"});
    } else {
        dialog.title = text("dictionaries.import");
        dialog.types.push_back({text("import.dictionary_files"), "tsv *.txt *.yaml *.yml *.scel *.vt *.vtz"});
    }
    dialog.types.push_back({text("import.all_files"), "*"});
    std::vector<fs::path> paths = system.open_files(dialog);
    // An empty pick is no error: false says that nothing was started, and the running flag is left
    // alone.
    if (paths.empty()) return false;
    // Set before the thread exists, since a short import could otherwise end before the flag is
    // up. It is taken back below when the system refuses a thread.
    job->running = true;
    try {
        // std::thread stores its own copies of the arguments, so they outlive this call, and the
        // copied pointer keeps the job alive while the thread uses it.
        std::thread(thread_main, kind, std::move(paths), std::move(*folders), std::move(scheme), job,
                    std::move(waker))
            .detach();
    } catch (const std::system_error& e) {
        job->running = false;
        return base::err(text("import.cant_start", {{"error", e.what()}}));
    }
    return true;
}

}  // namespace veltrana::settings::jobs::import
