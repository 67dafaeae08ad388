#pragma once
// The import of outside dictionary files. The window thread shows the file
// dialog and starts one worker; the worker imports the picked files one by
// one, writes one report line per file and leaves the report in the import
// slot, which the job poll collects.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "settings/ids.hpp"
#include "settings/jobs.hpp"
#include "veltrana-dictionary/dictionary.hpp"

namespace veltrana::settings_ui {
class System;
}

namespace veltrana::settings::jobs::import {

// The shape-code scheme a dictionary file turns out to be a code table of.
struct CodeScheme {
    std::string id;
    std::string label;
};

struct Folders {
    // Where the kind's imports are written.
    std::filesystem::path output;
    // The code-table folder, for dictionary files that hold shape codes.
    std::filesystem::path code_tables;
};

// The folders of the user's imports of `kind`; none without user folders.
std::optional<Folders> folders_for(ImportKind kind);

// Blocks the window thread while the dialog is open. True when a worker was
// started, false when nothing was picked; the failure text otherwise.
base::Result<bool, std::string> pick_and_start(const std::shared_ptr<ImportJob>& job, settings_ui::System& system,
                                               ImportKind kind, CodeScheme scheme, Waker waker);

// One report line per path, in order; never fails as a whole.
ImportResult run(ImportKind kind, const std::vector<std::filesystem::path>& paths, const Folders& folders,
                 const CodeScheme& scheme, std::span<const dictionary::Dictionary> references);

// The worker: runs the import, leaves the report in the slot and wakes the
// window.
void thread_main(ImportKind kind, std::vector<std::filesystem::path> paths, Folders folders, CodeScheme scheme,
                 std::shared_ptr<ImportJob> job, Waker waker);

}  // namespace veltrana::settings::jobs::import
