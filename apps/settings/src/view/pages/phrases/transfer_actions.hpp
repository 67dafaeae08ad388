#pragma once
// Export and Import of the phrases page: the file dialogs, the write of the
// phrase file, and the merge into config.toml. Each returns the notice text
// of the transfer row, or none when the user cancelled the dialog.

#include <optional>
#include <string>

#include "settings/app.hpp"

namespace veltrana::settings::phrase_file {

// Larger phrase files than this are refused rather than read.
inline constexpr std::size_t max_import_bytes = 16u << 20;

std::optional<std::string> export_to_file(App& app);
std::optional<std::string> import_from_file(App& app);

}  // namespace veltrana::settings::phrase_file
