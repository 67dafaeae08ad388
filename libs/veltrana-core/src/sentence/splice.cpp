/*
 * Finds alternative sentences by changing the best path of a finished lattice in one place. At an
 * inner word boundary of that path, search swaps the node ending there for another one ending at
 * the same boundary and keeps the words to the right. It scores the swap from totals stored in the
 * lattice plus the few transitions that see the swapped word, so no second pass over the lattice
 * is needed. Only candidates that survive the sorting are built into sentences with backtrack.
 */
#include "veltrana-core/sentence/splice.hpp"

#include "veltrana-lm/language_model.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <optional>

namespace veltrana::core::sentence::viterbi::splice {

namespace {

struct PathNode {
    std::size_t position = 0;
    std::size_t index = 0;
};

// Descending in the total order of f64, a NaN after every number.
bool before(const SpliceCandidate& a, const SpliceCandidate& b) {
    // Two NaN scores compare as equal because this test comes first, which keeps the strict weak
    // order that std::stable_sort requires.
    if (std::isnan(a.score)) return false;
    if (std::isnan(b.score)) return true;
    return std::strong_order(a.score, b.score) > 0;
}

double pair_or_own(const lm::LanguageModel* model, std::string_view previous, const LatticeNode& word) {
    std::optional<double> score;
    if (model != nullptr) score = model->pair_score(previous, word.text);
    return score.value_or(word.word_score);
}

}  // namespace

std::vector<Sentence> search(const Lattice& lattice, std::size_t n, std::size_t max_results,
                             const lm::LanguageModel* model, const NgramBlend& blend) {
    if (max_results == 0 || n >= lattice.size() || lattice[n].empty()) return {};

    // v0 = R, v1, … back to the word that starts at position 0.
    std::vector<PathNode> path;
    for (PathNode at{n, 0}; at.position > 0;) {
        path.push_back(at);
        const LatticeNode& node = lattice[at.position][at.index];
        // A node that doesn't start before its end would keep this walk from ever reaching
        // position 0.
        if (node.start >= at.position) break;
        at = {node.start, node.predecessor};
    }
    const LatticeNode& final_node = lattice[n][0];

    auto t = [&](const NgramContext& history, const LatticeNode& word) {
        return transition(model, blend, history, word.text, word.word_score);
    };

    std::vector<SpliceCandidate> candidates;
    // The word replaced is the one at path[i + 1], so a one-word path gives no candidates.
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const LatticeNode& v = lattice[path[i].position][path[i].index];
        const std::size_t b = v.start;
        const std::size_t p_index = v.predecessor;
        const LatticeNode& p = lattice[b][p_index];
        const LatticeNode* after = i > 0 ? &lattice[path[i - 1].position][path[i - 1].index] : nullptr;

        auto change = [&](std::size_t x_index) {
            const LatticeNode& x = lattice[b][x_index];
            const auto [prev, prev2] = node_pair(lattice, b, x_index);
            double c = t({prev, prev2}, v);
            // A transition looks back two words, so x also affects the word after v. Words further
            // right don't see it, and their share of the final score stays valid.
            if (after != nullptr) c += t({std::string_view(v.text), std::string_view(x.text)}, *after);
            return c;
        };
        const double c_old = change(p_index);
        const double p_old = pair_or_own(model, p.text, v);

        std::vector<SpliceCandidate> here;
        for (std::size_t x_index = 0; x_index < lattice[b].size(); ++x_index) {
            if (x_index == p_index) continue;
            const LatticeNode& x = lattice[b][x_index];
            SpliceCandidate candidate;
            // For example, with final -20, x -9, p -8, change(x) -5 and c_old -6.5 the result is
            // -20 - 9 + 8 - 5 + 6.5 = -19.5.
            candidate.score = final_node.score + x.score - p.score + change(x_index) - c_old;
            candidate.lm_score = final_node.lm_score + x.lm_score - p.lm_score + pair_or_own(model, x.text, v) - p_old;
            candidate.cost_sum = final_node.cost_sum + x.cost_sum - p.cost_sum;
            candidate.boundary = b;
            candidate.node = x_index;
            here.push_back(candidate);
        }
        std::stable_sort(here.begin(), here.end(), before);
        if (here.size() > per_boundary) here.resize(per_boundary);
        candidates.insert(candidates.end(), here.begin(), here.end());
    }
    std::stable_sort(candidates.begin(), candidates.end(), before);
    if (candidates.size() > max_results) candidates.resize(max_results);

    const Sentence best = backtrack(lattice, n, 0);
    std::vector<Sentence> out;
    out.reserve(candidates.size());
    for (const auto& candidate : candidates) {
        Sentence sentence = backtrack(lattice, candidate.boundary, candidate.node);
        std::size_t count = 0;
        for (const auto& segment : best.segments) {
            // Here count is the number of syllables before this segment. With segments of 2, 1 and
            // 2 syllables and a boundary of 3 it reads 0, 2 and 3, so only the last one is
            // appended.
            if (count >= candidate.boundary) sentence.segments.push_back(segment);
            count += segment.syllables.size();
        }
        sentence.text.clear();
        sentence.syllables.clear();
        for (const auto& segment : sentence.segments) {
            sentence.text += segment.text;
            sentence.syllables.insert(sentence.syllables.end(), segment.syllables.begin(), segment.syllables.end());
        }
        sentence.score = candidate.score;
        sentence.lm_score = candidate.lm_score;
        sentence.cost_sum = candidate.cost_sum;
        out.push_back(std::move(sentence));
    }
    return out;
}

}  // namespace veltrana::core::sentence::viterbi::splice
