#pragma once
// The screenshot tour of "--png FOLDER": the settings window's state on a
// copy of the configuration inside the folder, driven headless through a
// fixed script of clicks, typing and wheel turns, with 33 numbered PNGs and
// a "path：caption" line for each. The real configuration is only read.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "veltrana-base/result.hpp"

namespace veltrana::settings_ui {
class System;
}

namespace veltrana::settings {


// Refuses an output folder that is the configuration's own folder (compared
// as canonical paths): the copy would replace the user's file.
base::Result<void, std::string> check_tour_folder(const std::filesystem::path& out,
                                                  const std::optional<std::filesystem::path>& config_path);

base::Result<void, std::string> screenshot_tour(const std::filesystem::path& out,
                                                const std::optional<std::filesystem::path>& config_path);

}  // namespace veltrana::settings
