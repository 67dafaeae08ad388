#pragma once
// Whole-sentence conversion: every dictionary word that one to eight
// consecutive syllables spell becomes a node of a lattice over the syllable
// boundaries, linked to the best paths ending where it starts; the best
// complete paths are read back as sentences. Scores are natural logarithms,
// higher is better.

#include "veltrana-core/sentence/span.hpp"
#include "veltrana-core/sentence/viterbi_context.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrana::core::sentence::viterbi {

// The transition of a syllable no dictionary word covers.
inline constexpr double raw_transition = -30.0;

class PrefixLattices;

// A word's syllables, shared: the nodes of earlier keystrokes' lattices are
// copied into the next ones, and a list of their own for each was most of
// what a keystroke allocated there. They view what `owner` keeps alive.
struct SharedSyllables {
    std::shared_ptr<const void> owner;
    std::span<const std::string> list;
};

struct LatticeNode {
    // Empty for the start node.
    std::string text;
    // Shared with the span list the word comes from, or a list of its own
    // for a raw syllable; none for the start node.
    SharedSyllables syllables;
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
    // When the main model numbers its words, the word's number there, or
    // unknown_model_word for a word it does not know: scoring the words after
    // a node reads its number and its predecessor's, not their texts. (It
    // fills what the flag leaves of the node's last eight bytes.)
    std::uint32_t model_word = unknown_model_word;

    static constexpr std::uint32_t unknown_model_word = 0xFFFFFFFF;
};

// Position p lists the nodes of the words that end after syllable p − 1;
// position 0 holds only the start node. A search that starts from an
// earlier lattice shares the positions it takes from it: copying their
// nodes was most of what starting there cost. A shared position is copied
// when it is written, so a lattice reads as if it held its own.
class Lattice {
public:
    using Column = std::vector<LatticeNode>;

    Lattice() = default;
    explicit Lattice(std::size_t positions) : columns_(positions) {}

    std::size_t size() const { return columns_.size(); }
    const Column& operator[](std::size_t position) const {
        const std::shared_ptr<Column>& column = columns_[position];
        return column ? *column : none_;
    }
    // The position's own nodes, copied first while another lattice shares them.
    Column& operator[](std::size_t position);
    // Position `position` of `other`, shared as it is.
    void share(std::size_t position, const Lattice& other) { columns_[position] = other.columns_[position]; }

private:
    static inline const Column none_{};
    // None for a position nothing was written to.
    std::vector<std::shared_ptr<Column>> columns_;
};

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
                             bool keep_trailing_letter, std::size_t max_results, span::SpanCache& cache,
                             PrefixLattices* prefixes = nullptr);

// search() in two steps, for a caller that reads one lattice for several
// result counts: the lattice over the searched rows, built with the beam
// that `max_results` asks for (length 0 when nothing is searched), and the
// sentences read from it. A lattice is read only with the context and rows
// it was built from, and only for counts that ask for the same beam.
struct SearchLattice {
    // Shared with the store of earlier lattices, which keeps it as it is.
    std::shared_ptr<const Lattice> lattice;
    std::size_t length = 0;
    std::size_t beam = 1;
};
std::size_t search_beam(std::size_t max_results);
// The rows a search reads: all of them, or all but a lone trailing vowel
// letter after whole syllables unless the caller keeps it. A lattice depends
// on the rows only up to this length.
std::size_t searched_length(std::span<const SyllableRow> rows, bool keep_trailing_letter);
// The same for rows of one spelling each, given as (text, complete).
std::size_t searched_length(std::span<const std::pair<std::string, bool>> fronts, bool keep_trailing_letter);

// Lattices of earlier searches, for the next ones to start from. While
// typing, a keystroke's rows repeat all but the last one or two positions of
// the keystroke's before, and the forward lattice over a shared prefix is
// the same; only its last positions are built again. A search reads them
// only without character hints or typed tones. What else a prefix depends on
// is compared, except the user's counts and personal model: those are taken
// as fixed for as long as the span lists are, so the store must be emptied
// whenever the span cache is.
class PrefixLattices {
public:
    // The most recent lattices kept. A keystroke builds several (the typed
    // path with and without typo readings, a vowel split, the spelling
    // correction's variants); with fewer kept, the correction's variants
    // pushed out the lattices the next keystroke starts from.
    static constexpr std::size_t capacity = 16;

    struct Stamp {
        std::vector<const dictionary::Dictionary*> dictionaries;
        const lm::LanguageModel* language_model = nullptr;
        double bigram_weight = 0.0;
        double confidence_scale = 0.0;
        double max_weight = 0.0;
        double trigram_discount = 0.0;
        const PersonalNgram* personal = nullptr;
        std::size_t span_word_limit = 0;
        std::size_t syllable_word_limit = 0;
        std::size_t partial_span_word_limit = 0;
        std::size_t position_node_cap = 0;
        std::size_t beam = 0;

        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    // What a search with `context` and `beam` is kept under.
    static Stamp stamp_of(const SearchContext& context, std::size_t beam);
    struct Entry {
        Stamp stamp;
        std::vector<SyllableRow> rows;
        std::shared_ptr<const Lattice> lattice;
        // Per position, the end of the shortest span from it that offered
        // words (a position without one gets a raw-syllable node); none_found
        // for none, 0 for a position the lattice never reached.
        std::vector<std::size_t> first_found;
        // One hash per row, set by keep() if not given: the store is searched with every
        // lattice a keystroke builds, and comparing the rows' texts with
        // every entry's took as long as the positions it spared.
        std::vector<std::uint64_t> row_hashes;
    };
    static constexpr std::size_t none_found = static_cast<std::size_t>(-1);

    void clear() {
        entries_.clear();
        spare_rows_ = {};
    }
    // What clear() frees, handed over instead.
    std::vector<Entry> take_entries() {
        std::vector<Entry> out;
        out.reserve(entries_.size());
        for (auto& entry : entries_) out.push_back(std::move(*entry));
        entries_.clear();
        spare_rows_ = {};
        return out;
    }
    std::size_t size() const { return entries_.size(); }

    // The kept lattice that shares the most leading positions with `rows`
    // under `stamp`, and how many positions (with their settled nodes) can
    // be taken from it; none when no position can.
    std::optional<std::pair<const Entry*, std::size_t>> longest_prefix(const Stamp& stamp,
                                                                       std::span<const SyllableRow> rows) const;
    // The same for rows whose hashes hash_rows gave.
    std::optional<std::pair<const Entry*, std::size_t>> longest_prefix(const Stamp& stamp,
                                                                       std::span<const SyllableRow> rows,
                                                                       std::span<const std::uint64_t> hashes) const;
    // The rows' hashes as an entry keeps them.
    static void hash_rows(std::span<const SyllableRow> rows, std::vector<std::uint64_t>& hashes);
    // Keeps the entry, hashing its rows unless it holds one hash per row.
    void keep(Entry entry);
    // Makes a kept entry the latest, as keeping a copy of it would.
    void renew(const Entry* entry);

    // Rows no entry holds any more (pushed out, or given back by a search
    // that kept none), for the next rows to be built in; empty when none.
    // Most keystrokes push one entry out for each they keep, so the rows
    // of the next search seldom need buffers of their own.
    std::vector<SyllableRow> take_spare_rows() { return std::exchange(spare_rows_, {}); }
    // Rows a search is done with; the larger of those and the spare ones
    // stay, unless longer than a composition's usual length.
    void give_back_rows(std::vector<SyllableRow>&& rows);

private:
    // Oldest first. Held apart: keeping one entry moved all the others
    // down a place, and moving an entry costs hundreds of instructions.
    std::vector<std::unique_ptr<Entry>> entries_;
    std::vector<SyllableRow> spare_rows_;
};

// `prefixes`, when given, is read for a start and given the new lattice.
SearchLattice build_search_lattice(const SearchContext& context, std::span<const SyllableRow> rows,
                                   bool keep_trailing_letter, std::size_t max_results, span::SpanCache& cache,
                                   PrefixLattices* prefixes = nullptr);
// The same for rows the caller has no further use for: a kept lattice
// takes them over rather than copying them.
SearchLattice build_search_lattice(const SearchContext& context, std::vector<SyllableRow>&& rows,
                                   bool keep_trailing_letter, std::size_t max_results, span::SpanCache& cache,
                                   PrefixLattices* prefixes = nullptr);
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
