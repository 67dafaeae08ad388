/*
 * Ranks the words found for a typed code and turns them into candidates. A long list is first cut
 * by a cheap key; the survivors get a score from the language context or their frequency, the
 * user's uses and a penalty, and are then sorted, stripped of repeated words and cut to the limit.
 * The engine overload only wraps the engine as a scoring source and hands over to the general one.
 */
#include "veltrana-core/ranking/code.hpp"

#include "veltrana-core/ranking/phonetic.hpp"

#include "veltrana-base/numbers/round.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <tuple>
#include <unordered_set>
#include <utility>

namespace veltrana::core::ranking {

namespace {

// The user's count enters the score only up to this many uses.
constexpr std::uint32_t use_count_cap = 20;

// The pre-selection order of the phonetic records, as far as a code match
// has its fields: full code, covered letters, uses, frequency, fewer
// characters. Larger is better.
auto preselection_key(const CodeMatchRecord& r) {
    const std::size_t chars = base::text::count_scalars(r.match.word);
    return std::tuple{r.match.exact, std::min<std::size_t>(r.covered, 255), r.use_count, r.match.frequency,
                      chars >= 255 ? 0 : 255 - chars};
}

struct Scored {
    CodeMatchRecord record;
    std::uint32_t code_uses = 0;
    std::int64_t score = 0;
    std::size_t chars = 0;
};

}  // namespace

std::vector<CodeMatchRecord> rank_code_matches(std::vector<CodeMatchRecord> matches, std::size_t limit,
                                               std::string_view typed, const engine::Engine& engine,
                                               double ln_total) {
    return rank_code_matches(std::move(matches), limit, typed, engine::query::EngineScoring(engine), ln_total);
}

std::vector<CodeMatchRecord> rank_code_matches(std::vector<CodeMatchRecord> matches, std::size_t limit,
                                               std::string_view typed, const CodeScoring& scoring,
                                               double ln_total) {
    // With a limit of 10, 40 matches are all scored, while 41 are cut to 20. Keeping twice the
    // limit leaves spares for words that occur more than once.
    if (limit > 0 && matches.size() > 4 * limit) {
        // Only which matches survive is decided here; they keep their list
        // order, so the ranking below breaks its ties as it would without
        // the pre-selection.
        std::vector<std::size_t> order(matches.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return preselection_key(matches[a]) > preselection_key(matches[b]);
        });
        order.resize(2 * limit);
        // The places were in key order; sorting them by number restores the list order.
        std::sort(order.begin(), order.end());
        std::vector<CodeMatchRecord> kept;
        kept.reserve(order.size());
        for (std::size_t i : order) kept.push_back(std::move(matches[i]));
        matches = std::move(kept);
    }
    std::vector<Scored> scored;
    scored.reserve(matches.size());
    for (CodeMatchRecord& r : matches) {
        const std::string_view word = r.match.word;
        double base = 0.0;
        if (auto known = scoring.context_score(word)) {
            base = *known;
        } else {
            // A word without a context score is estimated from its share of the total frequency,
            // lowered by a fixed offset. Adding 1 keeps the logarithm finite for a frequency of 0.
            base = std::log(static_cast<double>(r.match.frequency) + 1.0) - ln_total - unknown_word_offset;
        }
        base = scoring.adjust(word, base);
        const double uses = static_cast<double>(std::min(r.use_count, use_count_cap));
        // No uses add nothing; 20 or more add 0.5 * ln 21, about 1.52, which is some 1522 points
        // in the scaled score.
        const double value = base + 0.5 * std::log(uses + 1.0) - r.penalty;
        Scored s;
        s.code_uses = scoring.count_under_input(typed, word);
        // Rounded to thousandths, so that nearly equal values tie and the shorter word goes first.
        s.score = base::numbers::round_to_int<std::int64_t>(value * 1000.0);
        s.chars = base::text::count_scalars(word);
        s.record = r;
        scored.push_back(s);
    }
    // Full code matches lead whatever their score, and a word chosen more often under this very
    // input comes before a better scored one. The stable sort leaves records that tie on
    // everything, the word included, in list order.
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
        if (a.record.match.exact != b.record.match.exact) return a.record.match.exact;
        if (a.code_uses != b.code_uses) return a.code_uses > b.code_uses;
        if (a.score != b.score) return a.score > b.score;
        if (a.chars != b.chars) return a.chars < b.chars;
        return a.record.match.word < b.record.match.word;
    });
    std::vector<CodeMatchRecord> out;
    // Holds views of the words in scored, which must stay unchanged while this set is in use.
    std::unordered_set<std::string_view> seen;
    for (const Scored& s : scored) {
        if (out.size() >= limit) break;
        // The list is already sorted, so the first record of a word is its best and later ones are
        // dropped without using up the limit.
        if (!seen.insert(s.record.match.word).second) continue;
        out.push_back(s.record);
    }
    return out;
}

// Keeps the order given and makes one candidate per match, without removing repeats or cutting the
// list: the ranking has to come first.
std::vector<Candidate> code_candidates(std::span<const CodeMatchRecord> matches) {
    std::vector<Candidate> out;
    out.reserve(matches.size());
    for (const CodeMatchRecord& r : matches) {
        Candidate c;
        c.text = std::string(r.match.word);
        c.kind = CandidateKind::Code;
        out.push_back(std::move(c));
    }
    return out;
}

}  // namespace veltrana::core::ranking
