#pragma once
// The engine's handle of the cloud translation threads: "veltrana-gloss"
// glosses words no local glossary knows, and "veltrana-phrase" translates
// committed sentences for the vocabulary book. The second runs only when
// the user turned `vocabulary_translation` on: every committed sentence
// would otherwise leave the machine by default. Requests never block;
// results are taken when the engine polls. Dropping the handle closes both
// request channels and the threads end at their next wait.

#include "veltrana-predict/error.hpp"
#include "veltrana-predict/gloss.hpp"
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

    bool enabled() const override { return true; }
    // Whether the sentence thread runs (`vocabulary_translation` on).
    bool translates_sentences() const { return phrase_requests_.has_value(); }
    void request_glosses(core::Language language, std::string_view word) override;
    std::vector<core::engine::GlossResult> take_glosses() override;
    void request_sentence_translation(core::Language language, std::string_view text) override;
    std::vector<core::engine::SentenceTranslation> take_translations() override;

    using GlossResults = base::channel::Receiver<std::pair<core::Language, gloss::Gloss>>;
    CloudGlossFiller(base::channel::Sender<gloss::GlossRequest> gloss_requests, GlossResults gloss_results,
                     std::optional<base::channel::Sender<phrase::PhraseRequest>> requests,
                     base::channel::Receiver<phrase::PhraseTranslation> results)
        : gloss_requests_(std::move(gloss_requests)),
          gloss_results_(std::move(gloss_results)),
          phrase_requests_(std::move(requests)),
          phrase_results_(std::move(results)) {}

private:
    base::channel::Sender<gloss::GlossRequest> gloss_requests_;
    GlossResults gloss_results_;
    std::optional<base::channel::Sender<phrase::PhraseRequest>> phrase_requests_;
    base::channel::Receiver<phrase::PhraseTranslation> phrase_results_;
};

}  // namespace veltrana::predict
