// Translations of the candidates before a list is shown: English words are
// glossed in Chinese, the others looked up in the learning language; senses
// the user has rarely met are marked fresh, Chinese glosses follow the
// traditional output, and English senses get their pronunciation.

#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/translations.hpp"

#include "veltrana-base/clock/clock.hpp"
#include "veltrana-base/text/case.hpp"
#include "veltrana-base/text/trim.hpp"

namespace veltrana::core::engine {

namespace {

std::optional<Translation> translation_for(const Engine& e, const Candidate& c) {
    // Learning and glossaries are keyed by the unconverted (simplified) text.
    const std::optional<std::string> original = e.traditional.original_of(c.text);
    const std::string& key = original ? *original : c.text;
    switch (c.kind) {
        case CandidateKind::Custom:
            return std::nullopt;
        case CandidateKind::English: {
            if (auto found = e.glossary->lookup(key)) return found;
            return e.glossary->lookup(base::text::to_ascii_lower(key));
        }
        default: {
            std::optional<Translation> found = e.learning_translator->lookup(key);
            if (!found) return found;
            const auto language = static_cast<std::uint8_t>(found->language);
            for (Sense& sense : found->senses) {
                sense.fresh = e.vocabulary->seen_rounds(language, sense.text) < fresh_sense_rounds;
            }
            return found;
        }
    }
}

}  // namespace

std::optional<Translation> Engine::translation_of(const Candidate& candidate) const {
    std::optional<Translation> translation = translation_for(*this, candidate);
    if (!translation) return translation;
    if (traditional.active() && translation->language == Language::Chinese) {
        for (Sense& sense : translation->senses) sense.text = traditional.convert_text(sense.text);
    }
    if (show_english_pronunciation && translation->language == Language::English) {
        const WordList* list = pronunciation_list();
        for (Sense& sense : translation->senses) {
            sense.pronunciation.reset();
            if (list == nullptr) continue;
            const std::string key = base::text::to_ascii_lower(base::text::trim(sense.text));
            if (auto found = list->word_text(key)) sense.pronunciation = std::string(*found);
        }
    }
    return translation;
}

TranslationCount Engine::attach_translations(std::vector<Candidate>& candidates) const {
    const auto started = base::clock::steady_now();
    TranslationCount count;
    count.candidates = candidates.size();
    for (Candidate& c : candidates) {
        c.translation = translation_of(c);
        if (c.translation) ++count.translated;
    }
    count.elapsed = base::clock::steady_now() - started;
    return count;
}

}  // namespace veltrana::core::engine
