/*
 * Builds a local model from a spec and returns either the loaded model or the error as text.
 * load_models picks the loader by the kind of spec, and spawn_loader runs load_models on a
 * background thread, whose result DispatchState::collect_model_load takes up later. Failures
 * travel as values through the result instead of being logged by the loaders.
 */
#include "dispatch/rescore/loader.hpp"

#include "veltrana-neural/peltaris/char_model.hpp"
#include "veltrana-neural/peltaris/scorer.hpp"
#include "veltrana-neural/tavun/choice_model.hpp"

#include "veltrana-base/log/log.hpp"

#include <chrono>
#include <string>
#include <utility>

namespace veltrana::server::dispatch::rescore::loader {

namespace fs = std::filesystem;
namespace log = base::log;

namespace {

// The choice model's runtime threads inside one run.
constexpr unsigned tavun_intra_threads = 2;

}  // namespace

LoadResult load_peltaris(const fs::path& location) {
    auto lm = neural::peltaris::load_char_lm(location);
    if (!lm) return base::err(lm.error().to_string());
    // Read before the next line moves the character model into the scorer; afterwards `lm` must
    // not be asked.
    const bool p2c = lm->vocab().has_sep;
    auto scorer = neural::peltaris::make_sentence_scorer(std::move(*lm));
    if (!scorer) return base::err(scorer.error().to_string());
    LoadedModel model;
    model.kind = LoadedModel::Kind::Rescoring;
    model.rescoring = std::move(*scorer);
    model.label = p2c ? "珀岩·栖纹" : "珀岩·砚汀";
    return model;
}

LoadResult load_tavun(const fs::path& folder, const fs::path& runtime) {
    auto choice = neural::tavun::ChoiceModel::load(folder, runtime.string(), tavun_intra_threads);
    if (!choice) return base::err(choice.error().to_string());
    // A model that loads but cannot complete this run is reported as a failed load and never
    // handed over.
    if (auto warm = (*choice)->warm_up(); !warm) return base::err(warm.error().to_string());
    LoadedModel model;
    // The kind and the matching member are set together, because collect_model_load looks only at
    // the member the kind names.
    model.kind = LoadedModel::Kind::Choice;
    model.choice = std::move(*choice);
    model.label = "澄舟";
    return model;
}

LoadResult load_models(const ModelSpec& spec, const LoadFunction& load) {
    const auto start = std::chrono::steady_clock::now();
    // A given `load` wins whatever the spec's kind. The last branch takes every spec that is not a
    // PeltarisSpec for a TavunSpec, so a third kind would need its own branch here.
    LoadResult result = load ? load(spec)
                        : std::holds_alternative<PeltarisSpec>(spec)
                            ? load_peltaris(std::get<PeltarisSpec>(spec).path)
                            : load_tavun(std::get<TavunSpec>(spec).folder, std::get<TavunSpec>(spec).runtime);
    if (result) {
        const fs::path& path =
            std::holds_alternative<PeltarisSpec>(spec) ? std::get<PeltarisSpec>(spec).path : std::get<TavunSpec>(spec).folder;
        // The span covers the whole load, for the choice model its warm-up too.
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        VLOG_INFO("veltrana_server::dispatch::rescore::loader", "本地模型已加载并预热", log::field("path", path.string()),
                  log::field("kind", result->label), log::field("total_ms", static_cast<std::uint64_t>(ms)));
    }
    return result;
}

std::optional<ModelLoad> spawn_loader(ModelSpec spec, LoadFunction load, std::function<void()> done) {
    // The spec and the load function move into the closure because the thread can outlive this
    // call.
    auto pending = background::start<LoadResult>(
        "veltrana-model-load",
        [spec = std::move(spec), load = std::move(load)] { return load_models(spec, load); }, std::move(done));
    if (!pending) {
        VLOG_WARN("veltrana_server::dispatch::rescore::loader", "起不了模型加载线程，本地模型不用",
                  log::field("error", "the operating system refused a new thread"));
    }
    // When empty, the caller's model_load stays unset, so a later request can try again.
    return pending;
}

}  // namespace veltrana::server::dispatch::rescore::loader
