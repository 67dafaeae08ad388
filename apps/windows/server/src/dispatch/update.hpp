#pragma once
// The engine's update check: one checker from the update library, created
// when the user folders are known, driven from the worker loop with the
// [update] settings and asked for the offer when a ModeSync reply is built.

#include "veltrana-platform/config/update.hpp"
#include "veltrana-platform/config/values.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"
#include "veltrana-update/checker.hpp"

#include <filesystem>
#include <string_view>

namespace veltrana::server::dispatch::update {

using veltrana::update::Available;
using veltrana::update::UpdateChecker;
using veltrana::update::UpdateState;

// The version this program announces unless VELTRANA_UPDATE_VERSION says
// otherwise.
inline constexpr std::string_view built_in_version = "0.3.5";

// <local>/cache/update.json.
std::filesystem::path state_file_path(const platform::UserDirs& dirs);

// The [update] section as the checker takes it.
veltrana::update::Settings settings_of(const platform::config::UpdateConfig& config);

}  // namespace veltrana::server::dispatch::update
