/*
 * Starts the import, the connection test and the update check from the application state and sets
 * the notice that goes with each outcome. Each start call is handed the job slot and the waker,
 * and its return value decides between a progress text and a failure text.
 */
#include "jobs/start.hpp"

#include "jobs/cloud_test.hpp"
#include "jobs/import.hpp"
#include "jobs/update_check.hpp"
#include "settings/app.hpp"
#include "settings/config.hpp"
#include "veltrana-settings-ui/system.hpp"
#include "settings/text.hpp"
#include "settings/version.hpp"

namespace veltrana::settings::jobs {

void start_import(App& app, ImportKind kind) {
    if (!app.system) return;
    auto [id, label] = config::import_code_scheme(app);
    auto started = import::pick_and_start(app.jobs.import, *app.system, kind, {std::move(id), std::move(label)},
                                          app.waker);
    if (!started) {
        // Three outcomes: an error shows its text, true shows the progress text, and false, when
        // nothing was picked, leaves the notice as it was.
        app.notice.set(import_row(kind), std::move(started).error());
    } else if (*started) {
        app.notice.set(import_row(kind), text("common.importing"));
    }
}

void start_cloud_test(App& app) {
    if (auto failed = cloud_test::start(app.jobs.cloud_test, app.config.predict, app.waker)) {
        app.notice.set("cloud", std::move(*failed));
    } else {
        app.notice.set("cloud", text("cloud.testing"));
    }
}

void load_update_offer(App& app) { app.update_offer = update_check::stored_offer(app.config.update, app_version); }

void start_update_check(App& app) {
    // A check that is already running also returns no text, so pressing again shows the checking
    // notice once more.
    if (auto text_now = update_check::start(app.jobs.update_check, app.config.update, app.waker, app_version)) {
        app.notice.set("update", std::move(*text_now));
    } else {
        app.notice.set("update", text("update.checking"));
    }
}

}  // namespace veltrana::settings::jobs
