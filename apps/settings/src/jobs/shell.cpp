/*
 * Connects the application state to the download queue, the dictionary index, the restore list and
 * the library. loaded has to run first, because the other functions dereference the index job it
 * creates. Requests go into the queue and return at once; poll later collects the finished
 * targets, selects a finished model, or takes a finished dictionary off the restore list, rescans
 * the library and runs the restore step again. Failures of the user's own actions become notices,
 * while those of the restore step are only logged.
 */
#include "jobs/shell.hpp"

#include <algorithm>
#include <memory>

#include "jobs/dict_index/job.hpp"
#include "jobs/download/queue.hpp"
#include "jobs/download/request.hpp"
#include "jobs/restore/restore.hpp"
#include "settings/text.hpp"
#include "library/export.hpp"
#include "library/glossaries.hpp"
#include "library/library.hpp"
#include "settings/config.hpp"
#include "settings/load.hpp"
#include "veltrana-base/log/log.hpp"

#define LOG_TARGET "veltrana_settings::jobs"

namespace veltrana::settings::jobs::shell {

namespace log = base::log;

namespace {

// The hook is set before loaded runs, so code that reaches the scan through app.hooks finds it in
// place.
const RegisterHooks registered{[](App& app) {
    app.hooks.scan_library = scan_library;
    loaded(app);
}};

std::string target_id(const DownloadTarget& target) {
    if (const auto* id = std::get_if<std::string>(&target)) return *id;
    return std::string(model_config_name(std::get<LocalModelKind>(target)));
}

// A target without a status, or one that is neither queued nor busy, gives false and may be
// enqueued again.
bool queued_or_running(const App& app, const DownloadTarget& target) {
    auto status = app.jobs.downloads->status_of(target);
    return status && (status->state == DownloadStatus::State::Queued || status->busy());
}

}  // namespace

// Puts a new listing in place of the old one; whoever still holds the previous shared pointer
// keeps the old listing unchanged. focused instead reloads the current object in place.
void scan_library(App& app) { app.library = std::make_shared<library::Library>(library::scan()); }

void loaded(App& app) {
    app.jobs.dict_index = dict_index::load_cached();
    scan_library(app);
}

void started(App& app) {
    dict_index::start(app.jobs.dict_index, app.waker);
    // Works from the cached index without waiting for the fetch just started; poll repeats the
    // step when that fetch ends.
    restore_step(app);
}

void focused(App& app) {
    if (app.library) library::reload(*app.library);
}

void refresh_index(App& app) { dict_index::start(app.jobs.dict_index, app.waker); }

void download_entry(App& app, std::string_view id) {
    auto entry = dict_index::find_entry(*app.jobs.dict_index, id);
    if (!entry) {
        app.notice.set("dicts_download", text("download.unknown_entry"));
        return;
    }
    // enqueue returns a text only on failure, so an empty result means the request was accepted.
    if (auto failed = app.jobs.downloads->enqueue(download::request_for_entry(*entry), app.waker)) {
        app.notice.set("dicts_download", std::move(*failed));
    }
}

void remove_download(App& app, std::string_view id) {
    auto entry = dict_index::find_entry(*app.jobs.dict_index, id);
    const bool glossary = entry && entry->kind == dict_index::DictKind::glossary;
    // An identifier the index no longer holds is used as the name itself and removed as a
    // dictionary, not as a glossary.
    const std::string name = entry ? dict_index::install_name(*entry) : std::string(id);
    auto removed = glossary ? library::glossaries::remove(name)
                            : library::remove(library::LibraryKind::Dictionary, name, library::Scope::Downloads);
    if (!removed) app.notice.set("dicts_download", std::move(removed).error());
    // Rescans after a failure too, so the listing shows what is on disk.
    scan_library(app);
}

void remove_dictionary(App& app, ImportKind kind, std::string_view name) {
    // Kinds above 2 are treated as 2 before the cast: 1 stays 1, and 5 becomes 2.
    const auto library_kind = static_cast<library::LibraryKind>(std::min<ImportKind>(kind, 2));
    if (auto removed = library::remove(library_kind, name); !removed) {
        app.notice.set(library_kind == library::LibraryKind::AuxCodeTable ? "codes" : "dicts", std::move(removed).error());
    }
    scan_library(app);
}

void export_dictionary(App& app, std::string_view name) { library::export_tsv(app, name); }

void download_model(App& app, LocalModelKind kind) {
    const download::DownloadRequest request = download::request_for_model(download::model_download(kind));
    if (auto failed = app.jobs.downloads->enqueue(request, app.waker)) app.notice.set("download", std::move(*failed));
}

void remove_model(App& app, LocalModelKind kind) {
    if (auto removed = download::remove_model(download::model_download(kind)); !removed) {
        app.notice.set("download", std::move(removed).error());
    }
}

// May be called repeatedly: installed identifiers leave the list in load_list, and targets that
// are queued or running are skipped. With no library listing yet it does nothing, since load_list
// needs one to compare with.
void restore_step(App& app) {
    if (!app.library) return;
    const dict_index::DictIndexState state = dict_index::current_state(*app.jobs.dict_index);
    for (const dict_index::DictEntry& entry :
         restore::load_list(app.restore_list, app.config, *app.library, state.entries)) {
        download::DownloadRequest request = download::request_for_entry(entry);
        if (queued_or_running(app, request.target)) continue;
        if (auto failed = app.jobs.downloads->enqueue(std::move(request), app.waker)) {
            VLOG_WARN(LOG_TARGET, "restore download not started", log::field("id", entry.id),
                      log::field("error", *failed));
        } else {
            VLOG_INFO(LOG_TARGET, "restoring dictionary after upgrade", log::field("id", entry.id));
        }
    }
}

bool poll(App& app) {
    bool changed = false;
    // Reading and clearing the flag in one step makes each ended fetch trigger the restore step
    // once.
    if (app.jobs.dict_index->ended.exchange(false)) {
        restore_step(app);
        changed = true;
    }
    bool dictionary_done = false;
    for (const DownloadTarget& target : app.jobs.downloads->poll()) {
        changed = true;
        if (const auto* kind = std::get_if<LocalModelKind>(&target)) {
            config::select_model(app, *kind);
        } else {
            dictionary_done = true;
            // Has to come before the restore step below. load_list drops installed identifiers
            // from the cached list without saving, so finished would then find nothing to erase
            // and leave the file as it was.
            restore::finished(app.restore_list, target_id(target));
        }
    }
    // One rescan serves all the dictionaries finished in this poll, and it precedes the restore
    // step so that they count as installed there.
    if (dictionary_done) {
        scan_library(app);
        restore_step(app);
    }
    // Progress keeps being drawn while a job runs.
    if (app.jobs.downloads->current()) changed = true;
    return changed;
}

}  // namespace veltrana::settings::jobs::shell
