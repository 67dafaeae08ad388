#include "dispatch/cloud.hpp"

#include "assembly/glossary.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-platform/data_manifest.hpp"
#include "veltrana-predict/cloud_predictor.hpp"
#include "veltrana-predict/gloss_filler.hpp"
#include "veltrana-translate/layered_translator.hpp"

#include <memory>
#include <string>
#include <utility>

#define LOG_TARGET "veltrana_server::dispatch::reload"

namespace veltrana::server::dispatch::reload {

namespace fs = std::filesystem;
namespace log = base::log;
using core::engine::CloudPredictor;
using core::engine::GlossFallback;

namespace {

// A client that fails to start names why; the engine keeps its local
// candidates.
template <class Client, class Handle>
StartResult<Handle> started(base::Result<std::unique_ptr<Client>, predict::PredictError> result) {
    if (!result) return base::err(result.error().to_string());
    return std::unique_ptr<Handle>(std::move(*result));
}

}  // namespace

CloudClients default_cloud_clients() {
    return CloudClients{
        [](const PredictConfig& config, std::optional<fs::path> usage_file) {
            return started<predict::CloudPredictor, CloudPredictor>(predict::CloudPredictor::start(config, usage_file));
        },
        [](const PredictConfig& config, std::optional<fs::path> usage_file) {
            return started<predict::CloudGlossFiller, GlossFallback>(
                predict::CloudGlossFiller::start(config, usage_file));
        },
    };
}

std::optional<fs::path> usage_file_path(const std::optional<platform::UserDirs>& dirs) {
    if (!dirs) return std::nullopt;
    return dirs->records_dir() / "api-usage.json";
}

void apply_cloud_predict(DispatchState& state, const PredictConfig& predict, const std::optional<fs::path>& usage_file,
                         const CloudClients& clients) {
    if (!predict.enabled) {
        VLOG_INFO(LOG_TARGET, "云联想未开启（[predict] enabled = false）");
        state.engine.set_predictor(std::make_unique<CloudPredictor>());
        state.engine.set_gloss_fallback(std::make_unique<GlossFallback>());
        return;
    }
    auto predictor = clients.start_predictor ? clients.start_predictor(predict, usage_file)
                                             : StartResult<CloudPredictor>(base::err(std::string("no client")));
    if (predictor && *predictor) {
        state.engine.set_predictor(std::move(*predictor));
        VLOG_INFO(LOG_TARGET, "云联想已接入", log::field("model", predict.model));
    } else {
        VLOG_WARN(LOG_TARGET, "云联想接入失败（缺 API key？），退回本地候选",
                  log::field("error", predictor ? std::string("no client") : predictor.error()));
        state.engine.set_predictor(std::make_unique<CloudPredictor>());
    }
    auto filler = clients.start_gloss_filler ? clients.start_gloss_filler(predict, usage_file)
                                             : StartResult<GlossFallback>(base::err(std::string("no client")));
    if (filler && *filler) {
        state.engine.set_gloss_fallback(std::move(*filler));
    } else {
        VLOG_WARN(LOG_TARGET, "释义兜底未启用", log::field("error", filler ? std::string("no client") : filler.error()));
        state.engine.set_gloss_fallback(std::make_unique<GlossFallback>());
    }
}

namespace {

// A glossary file of the installation is checked against the data build's
// manifest before it is mapped; the failure names the file. One that
// matches is the data build's, written from valid records, so they are not
// walked again; any other file (a download) has every record checked.
base::Result<Glossary, std::string> open_checked_glossary(core::Language language, const fs::path& path) {
    if (auto same = platform::data_manifest::verify_file(path); !same) return base::err(path.string() + ": " + same.error());
    const auto checks =
        platform::data_manifest::lists(path) ? Glossary::Checks::Sections : Glossary::Checks::Records;
    auto glossary = Glossary::open_file(language, path, checks);
    if (!glossary) return base::err(glossary.error().to_string());
    return std::move(*glossary);
}

// The glossary of the learning language under the user's own entries.
base::Result<std::unique_ptr<LayeredTranslator>, std::string> learning_translator(
    core::Language language, const fs::path& path, const std::optional<platform::UserDirs>& dirs) {
    auto glossary = open_checked_glossary(language, path);
    if (!glossary) return base::err(std::move(glossary).error());
    const std::string code(translate::glossary::language_code(language));
    PersonalGlossary personal = dirs ? PersonalGlossary::open(language, dirs->learning_dir() /
                                                                            translate::personal_glossary_file(language))
                                     : PersonalGlossary(language);
    if (personal.entry_count() > 0) {
        VLOG_INFO(LOG_TARGET, "个人释义表已加载", log::field("language", code),
                  log::field("entries", personal.entry_count()));
    }
    return std::make_unique<LayeredTranslator>(std::move(*glossary), std::move(personal));
}

}  // namespace

bool apply_learning_language(DispatchState& state, std::optional<core::Language> language, const fs::path& resources,
                             const std::optional<platform::UserDirs>& dirs) {
    if (!language) {
        state.engine.set_learning_translator(std::make_unique<core::engine::Translator>());
        VLOG_INFO(LOG_TARGET, "学习语言已关，不显示译文");
        return true;
    }
    const std::string code(translate::glossary::language_code(*language));
    std::optional<fs::path> downloads;
    if (dirs) downloads = dirs->downloads_dir();
    auto path = assembly::find_glossary(resources, downloads, *language);
    if (!path) {
        VLOG_WARN(LOG_TARGET, "没有这门语言的释义表，学习语言不变", log::field("language", code));
        return false;
    }
    auto translator = learning_translator(*language, *path, dirs);
    if (!translator) {
        VLOG_WARN(LOG_TARGET, "释义表加载失败，学习语言不变", log::field("error", translator.error()));
        return false;
    }
    VLOG_INFO(LOG_TARGET, "释义表已切换", log::field("language", code));
    state.engine.set_learning_translator(std::move(*translator));
    return true;
}

void install_en_zh_glossary(DispatchState& state, const std::optional<fs::path>& path) {
    if (!path) {
        state.engine.set_glossary(std::make_unique<core::engine::Translator>());
        return;
    }
    auto glossary = open_checked_glossary(core::Language::Chinese, *path);
    if (!glossary) {
        VLOG_WARN("veltrana_server::assembly", "英→中释义表加载失败", log::field("error", glossary.error()));
        state.engine.set_glossary(std::make_unique<core::engine::Translator>());
        return;
    }
    VLOG_INFO("veltrana_server::assembly", "英→中释义表已加载", log::field("glosses", glossary->entry_count()));
    state.engine.set_glossary(std::make_unique<Glossary>(std::move(*glossary)));
}

void install_startup_glossaries(DispatchState& state, const assembly::AssemblyInputs& inputs) {
    if (inputs.learning_language && inputs.learning_glossary) {
        auto translator = learning_translator(*inputs.learning_language, *inputs.learning_glossary, inputs.user_dirs);
        if (translator) {
            VLOG_INFO("veltrana_server::assembly", "学习语言释义表已加载",
                      log::field("language", std::string(translate::glossary::language_code(*inputs.learning_language))),
                      log::field("glosses", (*translator)->glossary().entry_count()));
            state.engine.set_learning_translator(std::move(*translator));
        } else {
            VLOG_WARN("veltrana_server::assembly", "学习语言释义表加载失败，不显示译文",
                      log::field("error", translator.error()));
        }
    }
    install_en_zh_glossary(state, inputs.en_zh_glossary);
}

}  // namespace veltrana::server::dispatch::reload
