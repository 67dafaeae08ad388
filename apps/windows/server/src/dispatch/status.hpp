#pragma once
// The indicator menu of the text service and the engine's own status bar:
// the switches they reach, each written back to config.toml key by key as
// soon as it changes, so that it survives a restart and the settings
// programs see it. The value in memory is the one in force even when the
// write fails.

#include "dispatch/state.hpp"

#include <filesystem>
#include <optional>
#include <string_view>

namespace veltrana::server::dispatch::status {

// "off", "taiwan", "hongkong", "standard".
std::string_view variant_name(platform::config::TraditionalVariant variant);

// The configuration file the switches are written to; none when the
// watcher knows of none (then nothing is written).
std::optional<std::filesystem::path> config_path(const DispatchState& state);

}  // namespace veltrana::server::dispatch::status
