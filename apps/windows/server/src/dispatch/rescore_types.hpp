#pragma once
// The local-model settings, folders and the load under way.

#include "dispatch/reload/background.hpp"

#include "veltrana-base/result.hpp"
#include "veltrana-core/engine/collaborators.hpp"
#include "veltrana-platform/config/local_model.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace veltrana::server::dispatch::rescore {

// Where local models are looked for: the installation's resource folder and
// the user's model download folder, when the user folders are known.
struct ModelPaths {
    std::filesystem::path resources{"."};
    std::optional<std::filesystem::path> downloads;
};

// The [model] section as last applied.
using ModelSettings = platform::config::LocalModelConfig;

// What the loader thread is to load.
struct PeltarisSpec {
    std::filesystem::path path;
    friend bool operator==(const PeltarisSpec&, const PeltarisSpec&) = default;
};
struct TavunSpec {
    std::filesystem::path folder;
    std::filesystem::path runtime;
    friend bool operator==(const TavunSpec&, const TavunSpec&) = default;
};
using ModelSpec = std::variant<PeltarisSpec, TavunSpec>;

// A model loaded and run once, ready for the engine.
struct LoadedModel {
    enum class Kind : std::uint8_t { Rescoring, Choice };
    Kind kind = Kind::Rescoring;
    // Rescoring only.
    std::unique_ptr<core::engine::SentenceScorer> rescoring;
    // Choice only.
    std::shared_ptr<const core::engine::ChoiceScorer> choice;
    // "珀岩·栖纹", "珀岩·砚汀" or "澄舟".
    std::string label;
};

// The loaded model, or why it could not be loaded or warmed up.
using LoadResult = base::Result<LoadedModel, std::string>;

// The receiving end of a load running on the loader thread.
using ModelLoad = background::Pending<LoadResult>;

}  // namespace veltrana::server::dispatch::rescore
