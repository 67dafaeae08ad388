#include "veltrana-core/email/candidates.hpp"

namespace veltrana::core::email {

engine::query::QueryResult candidates(const QueryState& state, std::string_view typed, std::string_view rest,
                                      std::chrono::nanoseconds elapsed) {
    engine::query::QueryResult out;
    out.candidates.push_back(english::make_candidate(state.pronunciations, typed));
    for (EmailCompletion& c : complete(typed)) {
        Candidate shortcut;
        shortcut.kind = CandidateKind::Shortcut;
        shortcut.text.reserve(typed.size() + c.rest.size());
        shortcut.text.append(typed).append(c.rest);
        out.candidates.push_back(std::move(shortcut));
    }
    out.tail = std::string(typed);
    out.composition_text = std::string(state.composition_text);
    out.rest = std::string(rest);
    out.cursor = state.cursor;
    out.block_cursor = state.block_cursor;
    // The work is not split into parse, lookup and ranking; the whole of it
    // goes where the other unsplit queries put it.
    out.rank_time = elapsed;
    return out;
}

}  // namespace veltrana::core::email
