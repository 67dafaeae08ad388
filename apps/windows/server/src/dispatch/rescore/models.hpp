#pragma once
// Which local model the [model] section asks for, and where its files lie.
// Only the file system is asked; nothing is opened.

#include "dispatch/rescore_types.hpp"

#include "veltrana-platform/config/values.hpp"

#include <filesystem>
#include <optional>

namespace veltrana::server::dispatch::rescore::models {

// The model location in a folder: its first ".vtm" container by name, else
// the folder itself when it holds "model.safetensors"; none otherwise.
std::optional<std::filesystem::path> locate_model(const std::filesystem::path& folder);

// The serradel model, the user's download before the installation's.
std::optional<std::filesystem::path> locate_serradel(const ModelPaths& paths);

// What to load for the chosen model, or none (with the reason logged).
std::optional<ModelSpec> select_model(const ModelPaths& paths, platform::config::LocalModel name);

}  // namespace veltrana::server::dispatch::rescore::models
