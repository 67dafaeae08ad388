#include "veltrana-core/engine/prediction/fuzzy.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace veltrana::core::engine::prediction {

std::uint64_t fuzzy_match(std::string_view typed, std::span<const std::string> syllables) {
    std::string letters;
    letters.reserve(typed.size());
    for (char c : typed) {
        if (c != '\'') letters += c;
    }
    const std::size_t length = letters.size();

    // best[w]: the cheapest fit of the syllables so far to the first w letters.
    std::vector<std::uint64_t> best(length + 1, no_fit);
    best[0] = 0;
    std::vector<std::uint64_t> next(length + 1);
    // One Levenshtein row per syllable letter against the letters from w on;
    // the last row holds the distance of the syllable to every piece at once.
    std::vector<std::uint64_t> previous_row(length + 1);
    std::vector<std::uint64_t> row(length + 1);
    for (const std::string& syllable : syllables) {
        std::fill(next.begin(), next.end(), no_fit);
        for (std::size_t w = 0; w < length; ++w) {
            if (best[w] == no_fit) continue;
            const std::size_t pieces = length - w;
            for (std::size_t j = 0; j <= pieces; ++j) previous_row[j] = j;
            for (std::size_t i = 1; i <= syllable.size(); ++i) {
                row[0] = i;
                for (std::size_t j = 1; j <= pieces; ++j) {
                    const std::uint64_t substitute =
                        previous_row[j - 1] + (syllable[i - 1] == letters[w + j - 1] ? 0 : 1);
                    row[j] = std::min({previous_row[j] + 1, row[j - 1] + 1, substitute});
                }
                std::swap(row, previous_row);
            }
            for (std::size_t j = 1; j <= pieces; ++j) {
                next[w + j] = std::min(next[w + j], best[w] + previous_row[j]);
            }
        }
        std::swap(best, next);
    }
    return best[length];
}

}  // namespace veltrana::core::engine::prediction
