#pragma once
// Splice alternatives for long inputs: sentences that keep the best sentence
// from a word boundary on and replace what comes before it by another path of
// the lattice, so that the list is not only the best sentence with changes at
// its end.

#include "veltrana-core/sentence/viterbi.hpp"

#include <cstddef>
#include <vector>

namespace veltrana::core::sentence::viterbi::splice {

// At most this many candidates per boundary.
inline constexpr std::size_t per_boundary = 3;

struct SpliceCandidate {
    double score = 0.0;
    double lm_score = 0.0;
    double cost_sum = 0.0;
    // The syllable position where the replaced prefix ends.
    std::size_t boundary = 0;
    // Index of the replacing node in the list of that position.
    std::size_t node = 0;
};

// At most `max_results` splice sentences of the lattice's `n` positions, best first.
std::vector<Sentence> search(const Lattice& lattice, std::size_t n, std::size_t max_results,
                             const lm::LanguageModel* model, const NgramBlend& blend);

}  // namespace veltrana::core::sentence::viterbi::splice
