/*
 * Offers date, clock, weekday or identifier texts when the typed text is exactly rq, sj, xq or
 * uuid, and leaves the candidates alone for other input. New entries go behind those already
 * listed.
 */
#include "veltrana-core/engine/query/fill_extras.hpp"

#include "veltrana-core/engine/query/modes.hpp"

#include <algorithm>
#include <string>

namespace veltrana::core::engine::query::extras {

void fill_extras(std::vector<Candidate>& candidates, std::string_view typed,
                 const shortcut::calendar::LocalDateTime& now) {
    namespace calendar = shortcut::calendar;
    std::vector<std::string> texts;
    if (typed == "rq") {
        texts = calendar::date_candidates(now);
    } else if (typed == "sj") {
        texts = calendar::clock_candidates(now);
    } else if (typed == "xq") {
        texts = calendar::weekday_words(now);
    } else if (typed == "uuid") {
        texts = modes::uuid_candidates();
    }
    for (auto& text : texts) {
        // Compared with the list as it grows, so a text that is already a candidate, or comes
        // twice in texts, is listed once.
        const bool offered = std::any_of(candidates.begin(), candidates.end(),
                                         [&](const Candidate& c) { return c.text == text; });
        if (offered) continue;
        Candidate c;
        c.text = std::move(text);
        c.kind = CandidateKind::Shortcut;
        candidates.push_back(std::move(c));
    }
}

}  // namespace veltrana::core::engine::query::extras
