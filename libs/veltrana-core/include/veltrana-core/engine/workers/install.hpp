#pragma once
// Installing and removing the engine's local models: the whole work of
// Engine::set_rescoring_model and Engine::set_choice_model, which delegate
// here. Each installed model has one worker thread; replacing or removing a
// model drops the old handle, whose thread finishes the work in hand and
// ends once its request channel closes.

#include "veltrana-core/engine/collaborators.hpp"

#include <memory>

namespace veltrana::core::engine {
class Engine;
}

namespace veltrana::core::engine::workers {

// With a model: whether it generates, a new worker thread that owns the
// model, and an empty rescore cache. Without one: no worker, no
// generation, an empty cache. The span cache is emptied either way.
void install_rescoring_model(Engine& engine, std::unique_ptr<SentenceScorer> model);
// With a model: a new worker thread sharing it and an empty ranker.
// Without one: neither.
void install_choice_model(Engine& engine, std::shared_ptr<const ChoiceScorer> model);

}  // namespace veltrana::core::engine::workers
