/*
 * Turns an English word into a candidate, with its pronunciation attached when those are shown and
 * the list has one. word_exact lowers the typed text and takes the first source that knows it, so
 * the order of the sources decides whose stored spelling is offered.
 */
#include "veltrana-core/english/candidate.hpp"

#include "veltrana-base/text/case.hpp"

namespace veltrana::core::english {

std::optional<std::string> pronunciation(const Pronunciations& pronunciations, std::string_view word) {
    // pronunciations_of passes a null list while the display is off.
    if (!pronunciations.shown || !pronunciations.list) return std::nullopt;
    auto found = pronunciations.list->word_text(base::text::to_ascii_lower(word));
    if (!found) return std::nullopt;
    return std::string(*found);
}

Candidate make_candidate(const Pronunciations& pronunciations, std::string_view word) {
    Candidate out;
    out.text = std::string(word);
    out.kind = CandidateKind::English;
    out.reading = pronunciation(pronunciations, word);
    return out;
}

std::optional<Candidate> word_exact(const Sources& sources, const Pronunciations& pronunciations,
                                    std::string_view typed) {
    const std::string lowered = base::text::to_ascii_lower(typed);
    for (const WordList* list : sources) {
        if (auto stored = list->word_text(lowered)) return make_candidate(pronunciations, *stored);
    }
    return std::nullopt;
}

}  // namespace veltrana::core::english
