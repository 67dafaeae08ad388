#pragma once
// The engine's handle of the cloud translation thread "veltrana-phrase",
// which translates committed sentences for the vocabulary book. It runs
// only when the user turned `vocabulary_translation` on: every committed
// sentence would otherwise leave the machine by default.
//
// The word gloss fallback ("veltrana-gloss") is not part of this handle
// yet: gloss requests are accepted and dropped.

#include "veltrana-predict/error.hpp"
#include "veltrana-predict/phrase.hpp"

#include "veltrana-core/engine/collaborators.hpp"
#include "veltrana-platform/config/predict.hpp"

#include <filesystem>
#include <memory>
#include <optional>

namespace veltrana::predict {

class CloudGlossFiller final : public core::engine::GlossFallback {
public:
    static base::Result<std::unique_ptr<CloudGlossFiller>, PredictError> start(
        const platform::config::PredictConfig& config, const std::optional<std::filesystem::path>& usage_file);

    bool enabled() const override { return phrase_requests_.has_value(); }
    void request_glosses(core::Language, std::string_view) override {}
    std::vector<core::engine::GlossResult> take_glosses() override { return {}; }
    void request_sentence_translation(core::Language language, std::string_view text) override;
    std::vector<core::engine::SentenceTranslation> take_translations() override;

    CloudGlossFiller(std::optional<base::channel::Sender<phrase::PhraseRequest>> requests,
                     base::channel::Receiver<phrase::PhraseTranslation> results)
        : phrase_requests_(std::move(requests)), phrase_results_(std::move(results)) {}

private:
    std::optional<base::channel::Sender<phrase::PhraseRequest>> phrase_requests_;
    base::channel::Receiver<phrase::PhraseTranslation> phrase_results_;
};

}  // namespace veltrana::predict
