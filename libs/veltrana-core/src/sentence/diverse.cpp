/*
 * Reorders a list of sentences so that those near the front do not keep varying the first one at
 * the same characters. The first sentence is the reference and stays put. Each later one of equal
 * length is reduced to the positions where it departs from the reference, and goes to the end if
 * at least two sentences already kept share a position with it.
 */
#include "veltrana-core/sentence/diverse.hpp"

#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <iterator>

namespace veltrana::core::sentence::viterbi::diverse {

namespace {

std::vector<char32_t> characters(std::string_view text) {
    std::vector<char32_t> out;
    for (char32_t c : base::text::scalars(text)) out.push_back(c);
    return out;
}

bool overlaps(const std::vector<std::size_t>& a, const std::vector<std::size_t>& b) {
    // Both lists ascend.
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (*i == *j) return true;
        if (*i < *j) ++i;
        else ++j;
    }
    return false;
}

}  // namespace

void alternatives(std::vector<Sentence>& sentences) {
    if (sentences.empty()) return;
    const std::vector<char32_t> best = characters(sentences.front().text);
    std::vector<Sentence> rest(std::make_move_iterator(sentences.begin() + 1),
                               std::make_move_iterator(sentences.end()));
    sentences.resize(1);
    std::vector<std::vector<std::size_t>> kept;
    std::vector<Sentence> deferred;
    for (auto& sentence : rest) {
        const std::vector<char32_t> chars = characters(sentence.text);
        // Positions line up only between texts of equal length, so any other length keeps its turn
        // and never counts against later sentences.
        if (chars.size() != best.size()) {
            sentences.push_back(std::move(sentence));
            continue;
        }
        std::vector<std::size_t> differences;
        for (std::size_t i = 0; i < chars.size(); ++i) {
            if (chars[i] != best[i]) differences.push_back(i);
        }
        const auto shared = std::count_if(kept.begin(), kept.end(),
                                          [&](const std::vector<std::size_t>& k) { return overlaps(k, differences); });
        // With kept lists {1} and {1, 2}, a sentence differing at {1} meets both and is deferred,
        // while {3} meets neither and stays.
        if (shared >= 2) {
            deferred.push_back(std::move(sentence));
        } else {
            kept.push_back(std::move(differences));
            sentences.push_back(std::move(sentence));
        }
    }
    sentences.insert(sentences.end(), std::make_move_iterator(deferred.begin()),
                     std::make_move_iterator(deferred.end()));
}

}  // namespace veltrana::core::sentence::viterbi::diverse
