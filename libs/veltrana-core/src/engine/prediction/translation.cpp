// Translation requests to the cloud predictor: a candidate into the learning
// language or a chosen one, and a whole text (a selection of the host, the
// side panel's text box). They share the prediction generation and the
// pending-request table with the compose requests.

#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/prediction/request.hpp"

#include "veltrana-base/text/trim.hpp"

#include <utility>

namespace veltrana::core::engine {

namespace {

// The request of a translation task; every compose field stays empty.
PredictRequest translation_request(PromptTask task, std::string text, Language language, std::uint64_t sequence) {
    PredictRequest request;
    request.task = task;
    request.text = std::move(text);
    request.target_language = language;
    request.sequence = sequence;
    request.max_items = 1;
    request.force = true;
    request.want_sentence = true;
    return request;
}

bool refuses_requests(const Engine& engine) { return !engine.predictor->is_active() || engine.private_mode; }

// Enters and submits a translation request under a new generation.
prediction::TranslationSent send(Engine& engine, PromptTask task, std::string text, Language language,
                                 bool retire_candidate_translations) {
    const std::uint64_t sequence = ++engine.prediction_generation;
    std::erase_if(engine.pending_requests, [&](const auto& entry) {
        return entry.second.task == PromptTask::Translate ||
               (retire_candidate_translations && entry.second.task == PromptTask::CandidateTranslation);
    });
    engine.pending_requests.insert_or_assign(sequence, PendingRequest{task, {}, {}});
    if (!prediction::submit(engine, translation_request(task, std::move(text), language, sequence))) return {};
    return {true, sequence};
}

}  // namespace

prediction::TranslationSent Engine::request_translation(std::string_view text, PromptTask task,
                                                        prediction::TargetChoice target) {
    const std::optional<Language> learning = learning_translator->language();
    const bool candidate = task == PromptTask::CandidateTranslation;
    const std::string_view sent = candidate ? base::text::trim(text) : text;
    if (refuses_requests(*this) || base::text::trim(text).empty()) return {};
    if (candidate && !learning) return {};
    Language language = Language::English;
    if (target) {
        language = *target;
    } else {
        language = candidate ? *learning : prediction::detect_target(sent, learning);
    }
    return send(*this, candidate ? PromptTask::CandidateTranslation : PromptTask::Translate, std::string(sent),
                language, candidate);
}

prediction::TranslationSent Engine::regenerate_translation(std::string_view text) {
    // The model is asked about the simplified text the engine works in,
    // whatever the output variant shows.
    return request_translation(traditional.learning_text(text), PromptTask::CandidateTranslation,
                               prediction::automatic_target);
}

bool Engine::translate_selection(std::string_view text) {
    return request_translation(text, PromptTask::Translate, prediction::automatic_target).sent;
}

prediction::TranslationSent Engine::request_translation_to(std::string_view text, Language language) {
    const std::string_view trimmed = base::text::trim(text);
    if (refuses_requests(*this) || trimmed.empty()) return {};
    return send(*this, PromptTask::CandidateTranslation, std::string(trimmed), language, true);
}

}  // namespace veltrana::core::engine
