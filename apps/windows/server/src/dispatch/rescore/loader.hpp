#pragma once
// Loading a local model and running it once, on the loader thread, so that
// the worker loop keeps serving keys meanwhile.

#include "dispatch/rescore_types.hpp"

#include <filesystem>
#include <functional>
#include <optional>

namespace veltrana::server::dispatch::rescore::loader {

// How a spec becomes a model; the real loaders unless a test gives another.
using LoadFunction = std::function<LoadResult(const ModelSpec&)>;

// The peltaris model at a location, warmed up.
LoadResult load_peltaris(const std::filesystem::path& location);
// The tavun model of a folder through the ONNX Runtime library, warmed up.
LoadResult load_tavun(const std::filesystem::path& folder, const std::filesystem::path& runtime);

// The loader thread's work: the load (with `load`, else the loader of the
// spec's kind) and its log line on success.
LoadResult load_models(const ModelSpec& spec, const LoadFunction& load = {});

// Starts the thread "veltrana-model-load"; `done` runs on it once the
// result is sent. None (logged) when no thread can be started.
std::optional<ModelLoad> spawn_loader(ModelSpec spec, LoadFunction load = {}, std::function<void()> done = {});

}  // namespace veltrana::server::dispatch::rescore::loader
