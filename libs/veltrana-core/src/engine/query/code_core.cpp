#include "veltrana-core/engine/query/code.hpp"

#include <algorithm>
#include <set>
#include <utility>

namespace veltrana::core::engine::query::code::detail {

std::vector<CodeMatch> lookup_in(const CodeTable* scheme, const CodeTable* user, std::string_view code,
                                 std::size_t limit) {
    std::vector<CodeMatch> out;
    for (const CodeTable* table : {scheme, user}) {
        if (table == nullptr) continue;
        for (const CodeMatch& m : table->lookup(code, limit)) out.push_back(m);
    }
    // The same word under the same code in both tables is offered once, as
    // the scheme's.
    std::set<std::pair<std::string_view, std::string_view>> seen;
    std::erase_if(out, [&](const CodeMatch& m) { return !seen.insert({m.word, m.code}).second; });
    return out;
}

RankedCodes rank(const std::vector<CodeMatch>& matches, std::string_view code,
                 const ranking::CodeScoring& scoring, double ln_total) {
    std::vector<std::string_view> exact_words;
    if (code.size() == 1) {
        for (const CodeMatch& m : matches) {
            if (m.exact) exact_words.push_back(m.word);
        }
    }
    std::vector<ranking::CodeMatchRecord> records;
    records.reserve(matches.size());
    for (const CodeMatch& m : matches) {
        ranking::CodeMatchRecord r;
        r.match = m;
        r.covered = code.size();
        r.use_count = scoring.use_count(m.word);
        records.push_back(r);
    }
    // Codes hold letters only here, so there are no apostrophes to strip.
    std::vector<ranking::CodeMatchRecord> ranked =
        ranking::rank_code_matches(std::move(records), match_limit, code, scoring, ln_total);

    if (!exact_words.empty()) {
        // A one-letter code lists its own words in table order, whatever
        // their scores: users learn these positions by heart.
        std::vector<ranking::CodeMatchRecord> ordered;
        ordered.reserve(ranked.size());
        for (std::string_view word : exact_words) {
            auto found = std::find_if(ranked.begin(), ranked.end(), [&](const ranking::CodeMatchRecord& r) {
                return r.match.exact && r.match.word == word;
            });
            if (found == ranked.end()) continue;
            ordered.push_back(*found);
            ranked.erase(found);
        }
        ordered.insert(ordered.end(), ranked.begin(), ranked.end());
        ranked = std::move(ordered);
    }

    RankedCodes out;
    while (out.exact_count < ranked.size() && ranked[out.exact_count].match.exact) ++out.exact_count;
    out.candidates = ranking::code_candidates(ranked);
    return out;
}

}  // namespace veltrana::core::engine::query::code::detail
