#pragma once
// The two switches that install or remove optional collaborators of the
// engine, at start-up and when the hot reload sees their settings change:
// the cloud clients of [predict], the translator of the learning language
// and the English-to-Chinese glossary. None ever stops the engine: a client that cannot start leaves
// the do-nothing object in its place, and a learning language without a
// usable glossary leaves the previous translator.

#include "assembly/inputs.hpp"
#include "dispatch/state.hpp"

#include "veltrana-base/result.hpp"
#include "veltrana-core/engine/collaborators.hpp"
#include "veltrana-platform/config/predict.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace veltrana::server::dispatch::reload {

using platform::config::PredictConfig;

template <class T>
using StartResult = base::Result<std::unique_ptr<T>, std::string>;

// How the cloud clients are started; each gets the [predict] section and the
// usage file and fails with a message.
struct CloudClients {
    std::function<StartResult<core::engine::CloudPredictor>(const PredictConfig&, std::optional<std::filesystem::path>)>
        start_predictor;
    std::function<StartResult<core::engine::GlossFallback>(const PredictConfig&, std::optional<std::filesystem::path>)>
        start_gloss_filler;
};

// The chat-completions clients: the prediction thread and the sentence
// translation thread. Without an API key, or with a base URL that would send
// it in clear, they fail and the engine keeps to its local candidates.
CloudClients default_cloud_clients();

// <roaming>/records/api-usage.json; none without user folders.
std::optional<std::filesystem::path> usage_file_path(const std::optional<platform::UserDirs>& dirs);

// Starts the cloud clients for the section, or installs the do-nothing ones
// when cloud prediction is off or a client fails; the two are independent.
void apply_cloud_predict(DispatchState& state, const PredictConfig& predict,
                         const std::optional<std::filesystem::path>& usage_file,
                         const CloudClients& clients = default_cloud_clients());

// Installs the translator of the learning language (none: off). True when
// the language is now in force, false when the previous translator stays.
bool apply_learning_language(DispatchState& state, std::optional<core::Language> language,
                             const std::filesystem::path& resources, const std::optional<platform::UserDirs>& dirs);

// Installs the English-to-Chinese glossary that glosses English candidates
// (none: no glosses); a file that cannot be used is warned about and leaves
// none.
void install_en_zh_glossary(DispatchState& state, const std::optional<std::filesystem::path>& path);

// Start-up: the learning-language translator over the glossary start-up
// found (with the user's own entries), and the English-to-Chinese glossary.
// A glossary that cannot be used is warned about; the engine then shows no
// translations of that kind.
void install_startup_glossaries(DispatchState& state, const assembly::AssemblyInputs& inputs);

}  // namespace veltrana::server::dispatch::reload
