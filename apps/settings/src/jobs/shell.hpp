#pragma once
// How the settings model drives the downloads, the dictionary index, the
// restore list and the library: one function per message or moment, called
// by the message handler, the job poll and the window.

#include <string_view>

#include "settings/app.hpp"

namespace veltrana::settings::jobs::shell {

// At load: the cached index and the library listing.
void loaded(App& app);
// Once the window and its waker exist: the index fetch and the restore step.
void started(App& app);
// The window gained the focus: the scheme catalogues may have changed.
void focused(App& app);

void scan_library(App& app);

// The Refresh button; the fetch wakes the window when it ends, so the
// status line does not wait for the next input.
void refresh_index(App& app);
void download_entry(App& app, std::string_view id);
// The shelf's Delete: only ever the downloaded copy, never the user's own
// import of the same name.
void remove_download(App& app, std::string_view id);
// The user's own files in the library: moved aside, or written out as TSV.
void remove_dictionary(App& app, ImportKind kind, std::string_view name);
void export_dictionary(App& app, std::string_view name);

void download_model(App& app, LocalModelKind kind);
void remove_model(App& app, LocalModelKind kind);

// The restore-after-upgrade step: downloads what the restore list names.
void restore_step(App& app);

// The downloads' and the index's share of the job poll; true when
// anything visible changed.
bool poll(App& app);

}  // namespace veltrana::settings::jobs::shell
