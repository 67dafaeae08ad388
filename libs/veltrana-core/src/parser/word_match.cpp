/*
 * Decides whether a word and its pinyin syllables fit what was typed closely enough to be kept.
 * The word must have one character per syllable and each syllable must be known to the shared
 * trie; only then is the edit distance to the typed letters worked out and held against the
 * caller's limit. Apostrophes count neither in the distance nor in the limit.
 */
#include "veltrana-core/parser/word_match.hpp"

#include <algorithm>
#include <limits>

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-core/parser/trie.hpp"

namespace veltrana::core::prediction {

namespace fuzzy {

// Shares the letters out in order, one non-empty run per syllable, and returns the smallest sum of
// edit distances over all such splits. For "niho" against "ni" and "hao" the split ni|ho costs 0 +
// 1 = 1. The maximum value means that no split exists.
std::int64_t typing_distance(std::string_view typed, const std::vector<std::string>& syllables) {
    constexpr std::int64_t none = std::numeric_limits<std::int64_t>::max();
    std::string letters;
    letters.reserve(typed.size());
    for (char c : typed) {
        if (c != '\'') letters += c;
    }
    const std::size_t n = letters.size();
    const std::size_t k = syllables.size();
    if (k > n) return none;
    if (k == 0) return n == 0 ? 0 : none;
    // best[i]: least cost of the first i letters split over the syllables so far.
    std::vector<std::int64_t> best(n + 1, none), next(n + 1, none);
    best[0] = 0;
    std::vector<std::int64_t> row, prev;
    for (const std::string& syllable : syllables) {
        std::fill(next.begin(), next.end(), none);
        const std::size_t m = syllable.size();
        for (std::size_t p = 0; p < n; ++p) {
            // An unreachable start must be skipped: adding a distance to the maximum value would
            // overflow.
            if (best[p] == none) continue;
            // One Levenshtein sweep gives the distance of the syllable to
            // every run that starts at p.
            prev.assign(n - p + 1, 0);
            for (std::size_t j = 0; j <= n - p; ++j) prev[j] = static_cast<std::int64_t>(j);
            row.assign(n - p + 1, 0);
            for (std::size_t a = 1; a <= m; ++a) {
                row[0] = static_cast<std::int64_t>(a);
                for (std::size_t j = 1; j <= n - p; ++j) {
                    std::int64_t cost = syllable[a - 1] == letters[p + j - 1] ? 0 : 1;
                    row[j] = std::min({prev[j] + 1, row[j - 1] + 1, prev[j - 1] + cost});
                }
                std::swap(row, prev);
            }
            // After the last swap prev holds the row of the whole syllable. Starting j at 1 gives
            // every syllable at least one letter.
            for (std::size_t j = 1; j <= n - p; ++j) next[p + j] = std::min(next[p + j], best[p] + prev[j]);
        }
        std::swap(best, next);
    }
    return best[n];
}

}  // namespace fuzzy

std::size_t word_match_limit(std::string_view typed) {
    std::size_t letters = static_cast<std::size_t>(std::count_if(typed.begin(), typed.end(), [](char c) { return c != '\''; }));
    // Up to 3 letters must match exactly, 4 to 9 allow one edit, 10 to 15 two. The first test also
    // keeps the unsigned subtraction from wrapping.
    return letters <= 3 ? 0 : (letters - 4) / 6 + 1;
}

bool word_matches_pinyin(std::string_view typed, std::size_t limit, std::string_view text,
                         const std::vector<std::string>& syllables) {
    const auto& trie = parser::trie::SyllableTrie::shared();
    bool fits = !syllables.empty() && base::text::count_scalars(text) == syllables.size() &&
                std::all_of(syllables.begin(), syllables.end(), [&](const std::string& s) { return trie.is_syllable(s); });
    if (fits) {
        std::int64_t distance = fuzzy::typing_distance(typed, syllables);
        fits = distance != std::numeric_limits<std::int64_t>::max() && static_cast<std::uint64_t>(distance) <= limit;
    }
    if (!fits) {
        std::string joined;
        for (const auto& s : syllables) {
            if (!joined.empty()) joined += ' ';
            joined += s;
        }
        VLOG_DEBUG("prediction", "云端词与拼音不符，丢弃", base::log::field("text", text),
                   base::log::field("syllables", std::string_view(joined)));
    }
    return fits;
}

}  // namespace veltrana::core::prediction
