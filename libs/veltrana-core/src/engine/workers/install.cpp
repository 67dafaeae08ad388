#include "veltrana-core/engine/workers/install.hpp"

#include "veltrana-core/engine/engine.hpp"

#include <utility>

namespace veltrana::core::engine::workers {

void install_rescoring_model(Engine& e, std::unique_ptr<SentenceScorer> model) {
    // Dropped first: the old thread's channel closes before the new one starts.
    e.rescore_thread.reset();
    e.rescore_worker.reset();
    if (model) {
        e.rescore_can_generate = model->can_generate();
        // The thread owns the model from here on.
        e.rescore_thread.emplace(rescoring::spawn_worker(std::move(model), e.model_waker));
        e.rescore_worker.emplace();
    } else {
        e.rescore_can_generate = false;
    }
    // Scores and queued texts belong to the old model.
    e.rescore_cache.replace(sentence::RescoreCache{});
    e.empty_span_cache();
}

void install_choice_model(Engine& e, std::shared_ptr<const ChoiceScorer> model) {
    e.choice_thread.reset();
    e.choice_worker.reset();
    if (!model) return;
    e.choice_thread.emplace(choice::spawn_worker(model, e.model_waker));
    e.choice_worker.emplace(ChoiceWorker{std::move(model), choice::Ranker{}, 0});
}

}  // namespace veltrana::core::engine::workers
