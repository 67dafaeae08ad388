#include "dispatch/rescore/loader.hpp"

#include "veltrana-base/log/log.hpp"

#include <chrono>
#include <string>
#include <utility>

namespace veltrana::server::dispatch::rescore::loader {

namespace fs = std::filesystem;
namespace log = base::log;

LoadResult load_peltaris(const fs::path& location) {
    // The neural model library is not part of this build.
    return base::err("cannot load " + location.string() + ": the peltaris model library is not available");
}

LoadResult load_tavun(const fs::path& folder, const fs::path& runtime) {
    (void)runtime;
    return base::err("cannot load " + folder.string() + ": ONNX Runtime is not available in this build");
}

LoadResult load_models(const ModelSpec& spec, const LoadFunction& load) {
    const auto start = std::chrono::steady_clock::now();
    LoadResult result = load ? load(spec)
                        : std::holds_alternative<PeltarisSpec>(spec)
                            ? load_peltaris(std::get<PeltarisSpec>(spec).path)
                            : load_tavun(std::get<TavunSpec>(spec).folder, std::get<TavunSpec>(spec).runtime);
    if (result) {
        const fs::path& path =
            std::holds_alternative<PeltarisSpec>(spec) ? std::get<PeltarisSpec>(spec).path : std::get<TavunSpec>(spec).folder;
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        VLOG_INFO("veltrana_server::dispatch::rescore::loader", "本地模型已加载并预热", log::field("path", path.string()),
                  log::field("kind", result->label), log::field("total_ms", static_cast<std::uint64_t>(ms)));
    }
    return result;
}

std::optional<ModelLoad> spawn_loader(ModelSpec spec, LoadFunction load, std::function<void()> done) {
    auto pending = background::start<LoadResult>(
        "veltrana-model-load",
        [spec = std::move(spec), load = std::move(load)] { return load_models(spec, load); }, std::move(done));
    if (!pending) {
        VLOG_WARN("veltrana_server::dispatch::rescore::loader", "起不了模型加载线程，本地模型不用",
                  log::field("error", "the operating system refused a new thread"));
    }
    return pending;
}

}  // namespace veltrana::server::dispatch::rescore::loader
