#pragma once
// Whole-sentence conversion: every dictionary word that one to eight
// consecutive syllables spell becomes a node of a lattice over the syllable
// boundaries, linked to the best paths ending where it starts; the best
// complete paths are read back as sentences. Scores are natural logarithms,
// higher is better.

#include "veltrana-core/sentence/span.hpp"
#include "veltrana-core/sentence/viterbi_context.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrana::core::sentence::viterbi {

// The transition of a syllable no dictionary word covers.
inline constexpr double raw_transition = -30.0;
// The longest span, in syllables.
inline constexpr std::size_t max_span = 8;

struct LatticeNode {
    // Empty for the start node.
    std::string text;
    std::vector<std::string> syllables;
    // Position where the word begins.
    std::size_t start = 0;
    // Best path score up to and including this word.
    double score = 0.0;
    // The plain language-model part of the path.
    double lm_score = 0.0;
    // Index of the predecessor in the list of position `start`.
    std::size_t predecessor = 0;
    double cost_sum = 0.0;
    // The word's own score; raw_transition for a raw syllable.
    double word_score = 0.0;
    bool raw = false;
};

// Position p lists the nodes of the words that end after syllable p − 1;
// position 0 holds only the start node.
using Lattice = std::vector<std::vector<LatticeNode>>;

struct SentenceSegment {
    std::string text;
    std::vector<std::string> syllables;
    bool raw = false;

    friend bool operator==(const SentenceSegment&, const SentenceSegment&) = default;
};

struct Sentence {
    std::string text;
    std::vector<std::string> syllables;
    std::vector<SentenceSegment> segments;
    double score = 0.0;
    double lm_score = 0.0;
    double cost_sum = 0.0;
};

// The k-best conversion of full pinyin, shuangpin and zhuyin input: at most
// `max_results` sentences, best first, distinct texts. `cache` is held for
// the whole call.
std::vector<Sentence> search(const SearchContext& context, std::span<const SyllableRow> rows,
                             bool keep_trailing_letter, std::size_t max_results, span::SpanCache& cache);

// search() in two steps, for a caller that reads one lattice for several
// result counts: the lattice over the searched rows, built with the beam
// that `max_results` asks for (length 0 when nothing is searched), and the
// sentences read from it. A lattice is read only with the context and rows
// it was built from, and only for counts that ask for the same beam.
struct SearchLattice {
    Lattice lattice;
    std::size_t length = 0;
    std::size_t beam = 1;
};
std::size_t search_beam(std::size_t max_results);
SearchLattice build_search_lattice(const SearchContext& context, std::span<const SyllableRow> rows,
                                   bool keep_trailing_letter, std::size_t max_results, span::SpanCache& cache);
std::vector<Sentence> read_sentences(const SearchContext& context, const SearchLattice& built,
                                     std::size_t max_results);

// The one-best variant of nine-key input (beam 1, no costs, tones or hints).
std::optional<Sentence> nine_key_search(const SearchContext& context, std::span<const SyllableRow> rows,
                                        span::SpanCache& cache);

// The transition into `word` from every node of `position`, `fallback` when
// the model has no score; the best `beam` (value, node index) pairs, best
// first, equal values in index order. Beam 1 gives best_predecessor's pair.
std::vector<std::pair<double, std::size_t>> predecessors(const Lattice& lattice, std::size_t position,
                                                         std::string_view word, const lm::LanguageModel* model,
                                                         const NgramBlend& blend, double fallback, std::size_t beam);

// The first node with the greatest transition value and that value;
// (0, −infinity) for an empty position.
std::pair<std::size_t, double> best_predecessor(const Lattice& lattice, std::size_t position, std::string_view word,
                                                const lm::LanguageModel* model, const NgramBlend& blend,
                                                double fallback);

// The transition score of `word` after `history` (triple score, else the
// fallback, then the personal model's blend when one is present).
double transition(const lm::LanguageModel* model, const NgramBlend& blend, const NgramContext& history,
                  std::string_view word, double fallback);

// Best score first (stable); with a beam above 1 at most `beam` nodes per
// (text, start); then at most beam × cap nodes.
void prune_position(std::vector<LatticeNode>& nodes, std::size_t position_node_cap, std::size_t beam);

// The sentence of the path ending at node `index` of `position`.
Sentence backtrack(const Lattice& lattice, std::size_t position, std::size_t index);

// (node text, its predecessor's text): none for both at position 0, no
// predecessor text for a node that starts at position 0.
std::pair<std::optional<std::string_view>, std::optional<std::string_view>> node_pair(const Lattice& lattice,
                                                                                     std::size_t position,
                                                                                     std::size_t index);

}  // namespace veltrana::core::sentence::viterbi
