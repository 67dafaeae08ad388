#pragma once
// How the settings model starts the import, the connection test and the
// update check on the user's message, and what the notice says meanwhile.

#include "settings/ids.hpp"

namespace veltrana::settings {
struct App;
}

namespace veltrana::settings::jobs {

// Shows the file dialog; "Importing…" once a worker runs.
void start_import(App& app, ImportKind kind);
// "Testing…" while the test runs, or why none started.
void start_cloud_test(App& app);
// "Checking…" while the check runs, or why none started.
void start_update_check(App& app);
// The offer of the stored update state into the application state.
void load_update_offer(App& app);

}  // namespace veltrana::settings::jobs
