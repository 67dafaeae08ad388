#pragma once
// What the vocabulary page's messages do to the settings model, and the
// export of the listed words through the save dialog.

#include <filesystem>
#include <string>
#include <variant>

#include "settings/app.hpp"
#include "vocabulary/export.hpp"
#include "vocabulary/state.hpp"

namespace veltrana::settings::view::pages::vocabulary {

using settings::vocabulary::ExportFormat;
using settings::vocabulary::VocabularyState;

struct Cancelled {};
struct Written {
    std::filesystem::path path;
};
struct Failed {
    std::string message;
};
using ExportOutcome = std::variant<Cancelled, Written, Failed>;

// The listed words with the page's filter, sort and `query`, as export rows.
std::vector<settings::vocabulary::ExportRecord> export_records(const VocabularyState& state, std::string_view query);

// Asks for a path (nothing listed: fails before any dialog), writes the
// file atomically.
ExportOutcome export_file(const VocabularyState& state, ExportFormat format, std::string_view query, settings_ui::System& system);

// Rebuilds the state; called each time the page opens.
void load(App& app);
// One vocabulary message; every one disarms the clear button.
void apply(App& app, const Message& message);

}  // namespace veltrana::settings::view::pages::vocabulary
