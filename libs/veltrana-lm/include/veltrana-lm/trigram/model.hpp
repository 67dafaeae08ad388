#pragma once
// The back-off trigram model, read in place from a memory-mapped ".ngram"
// file of quantised log10 scores, in one of four forms: the plain one
// below, the compact one of trigram/compact_layout.hpp, and the dense and
// packed ones of trigram/dense_layout.hpp (the data build writes the packed
// one). All give the same
// scores; the dense and packed forms number the words in another order.
//
// Plain layout, all little-endian, V words, B bigrams, T trigrams; every
// section after the header starts at the next multiple of 8 (align8):
//   0   "TVNGRAM1", V u32, B u32, T u32, 4 reserved bytes
//   24  word offsets: V + 1 u32 into the text section (offset[V] = its length L)
//   O2  text: the words' UTF-8 bytes, sorted by bytes and unique
//   O3  unigram scores, V i16          O4  unigram back-offs, V i16
//   O5  bigram offsets, V + 1 u32      O6  bigram targets, B u32
//   O7  bigram scores, B i16           O8  bigram back-offs, B i16
//   O9  trigram offsets, B + 1 u32     O10 trigram targets, T u32
//   O11 trigram scores, T i16
// Scores are i16 × 2^-11. Targets are sorted and unique within each run.
//
// Opening checks the header, that every section fits in the file and that
// the last run boundaries equal B and T (and, in the compact and dense
// forms, that the context ranks end at C); nothing else. A plain file's vocabulary is hashed
// into an index held in memory (8 to 16 bytes per word), since every score
// looks its words up by text; the compact form carries that index. Every
// later read that would lie beyond the end of the file yields 0 (in the
// dense form's packed runs: finds nothing), so a damaged file gives odd
// scores but never a fault.

#include "veltrana-lm/error.hpp"
#include "veltrana-lm/language_model.hpp"
#include "veltrana-lm/trigram/compact_layout.hpp"
#include "veltrana-lm/trigram/dense_layout.hpp"
#include "veltrana-lm/trigram/search.hpp"

#include "veltrana-base/mmap/mapped_file.hpp"
#include "veltrana-base/result.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrana::lm::trigram {

inline constexpr std::string_view ngram_magic = "TVNGRAM1";
inline constexpr std::size_t ngram_header_size = 24;
// One step of the fixed-point scores: i16 × 2^-11 is a log10 value.
inline constexpr double score_step = 1.0 / 2048.0;
inline constexpr std::string_view unknown_token = "<unk>";

// The start of every section of a file with V words, B bigrams and T
// trigrams whose text section is L bytes long, in file order (24, O2 … O11),
// and where the last one ends.
struct NgramLayout {
    std::array<std::uint64_t, 11> starts{};
    std::uint64_t end = 0;

    std::uint64_t word_offsets() const { return starts[0]; }
    std::uint64_t text() const { return starts[1]; }
    std::uint64_t unigram_scores() const { return starts[2]; }
    std::uint64_t unigram_backoffs() const { return starts[3]; }
    std::uint64_t bigram_offsets() const { return starts[4]; }
    std::uint64_t bigram_targets() const { return starts[5]; }
    std::uint64_t bigram_scores() const { return starts[6]; }
    std::uint64_t bigram_backoffs() const { return starts[7]; }
    std::uint64_t trigram_offsets() const { return starts[8]; }
    std::uint64_t trigram_targets() const { return starts[9]; }
    std::uint64_t trigram_scores() const { return starts[10]; }

    // The sizes of the sections in file order.
    static std::array<std::uint64_t, 11> sizes(std::uint64_t v, std::uint64_t b, std::uint64_t t, std::uint64_t l);
    static NgramLayout of(std::uint64_t v, std::uint64_t b, std::uint64_t t, std::uint64_t l);
};

// Also the context search of trigram/search.hpp, shared with the engine.
class TrigramModel final : public LanguageModel, public ContinuationScorer {
public:
    // Io when the file cannot be opened or mapped; Corrupt with "not a .ngram
    // file", "empty n-gram vocabulary", "n-gram file is shorter than its
    // counts" or "n-gram sections are inconsistent".
    static base::Result<TrigramModel, LmLoadError> map(const std::filesystem::path& path);

    // triple_score without an older word; no previous word gives the unigram
    // score (the model has no sentence start of its own).
    std::optional<double> pair_score(std::optional<std::string_view> previous, std::string_view word) const override;
    // score() × ln 10; none for an unknown word. An unknown previous word
    // drops both context words, an unknown older word only itself.
    std::optional<double> triple_score(std::optional<std::string_view> older, std::optional<std::string_view> previous,
                                       std::string_view word) const override;
    // triple_score of each word, the two context words looked up once.
    void triple_scores(std::optional<std::string_view> older, std::optional<std::string_view> previous,
                       std::span<const std::string_view> words, std::span<std::optional<double>> out) const override;
    // Each word looked up once for all contexts, each context once for all
    // words.
    void triple_scores_after_each(std::span<const WordsBefore> contexts, std::span<const std::string_view> words,
                                  std::span<std::optional<double>> out) const override;
    // This model lists no successors.
    std::vector<std::string> successors(std::string_view, std::size_t) const override { return {}; }
    bool is_empty() const override { return false; }
    const TrigramModel* numbered() const override { return this; }

    // trigram::score_continuations over this model.
    std::vector<double> score_continuations(std::string_view context,
                                            std::span<const std::string> candidates) const override;

    // The back-off score, log10.
    double score(std::optional<std::uint32_t> older, std::optional<std::uint32_t> previous, std::uint32_t word) const;
    // The bigram score, or the back-off of `previous` plus the unigram score.
    double bigram_score(std::uint32_t previous, std::uint32_t word) const;

    // The word's bytes; empty when unreadable. Not necessarily UTF-8.
    std::string_view word(std::uint32_t index) const;
    // The unigram score, log10; 0 when unreadable.
    double word_score(std::uint32_t index) const;
    // The word's index through the hash index (the compact or dense file's,
    // or the one built when a plain file is opened); among equal words (a
    // damaged file) the lowest.
    std::optional<std::uint32_t> find_word(std::string_view word) const;
    // Only a hint: starts fetching what find_word and a word's score read
    // of each of `words`, a step at a time for all of them, so that the
    // look-ups after it wait for memory once rather than several times
    // each. Nothing is checked or kept; any word may be asked.
    void prefetch_words(std::span<const std::string_view> words) const;
    // The index of "<unk>", if the vocabulary holds it; looked up once when
    // the file is opened.
    std::optional<std::uint32_t> unknown_word() const { return unknown_; }

    // The bigram (previous, word)'s index, the context of a trigram after
    // both; none when the model lacks the pair.
    std::optional<std::uint32_t> find_bigram(std::uint32_t previous, std::uint32_t word) const;

    // A bigram as the context of a trigram: its back-off (log10) and the
    // run of trigrams that extend it.
    struct Context {
        double backoff = 0.0;
        std::uint32_t first = 0;
        std::uint32_t last = 0;
    };
    // What a score reads of the two words before the scored one, read once
    // for many words.
    struct After {
        std::optional<std::uint32_t> previous;
        std::pair<std::uint32_t, std::uint32_t> bigrams{};
        double previous_backoff = 0.0;
        std::optional<Context> pair;
    };
    // The context of `previous`, with `context_bigram` the index of (older,
    // previous): none without an older word or when the pair is unknown, as
    // triple_score reads its words. No previous word gives unigram scores.
    After after(std::optional<std::uint32_t> previous, std::optional<std::uint32_t> context_bigram) const;
    // score() of `word` in the context `a` holds, log10: triple_score is
    // this times ln 10.
    double score_in(const After& a, std::uint32_t word) const;

    // A number no other mapping opened in this process has: what a caller
    // that keeps scores by word numbers checks them against.
    std::uint64_t identity() const { return identity_; }

    std::uint32_t vocab_size() const { return vocab_size_; }
    std::uint32_t bigram_count() const { return bigram_count_; }
    std::uint32_t trigram_count() const { return trigram_count_; }
    // The bigrams with a back-off other than 0 or with trigrams; 0 for a
    // plain file, which does not count them.
    std::uint32_t context_count() const { return context_count_; }
    // "<unk>"'s index, 0 when there is none: test unknown_word() before
    // taking it for a word.
    std::uint32_t unk_index() const { return unk_index_; }
    // Whether the file is in the compact form, or in the dense one.
    bool is_compact() const { return compact_ && !dense_; }
    bool is_dense() const { return dense_ && !packed_; }
    bool is_packed() const { return packed_; }

private:
    TrigramModel() = default;

    // Where the reader finds each table, in either form. The plain form has
    // scores beside its target arrays; the compact form packs them into the
    // targets' top byte and keeps back-offs and trigram runs per context.
    struct Places {
        std::uint64_t word_offsets = 0;
        std::uint64_t text = 0;
        std::uint64_t word_index = 0;  // compact only
        std::uint64_t word_index_slots = 0;
        std::uint64_t unigram_scores = 0;
        std::uint64_t unigram_backoffs = 0;
        std::uint64_t bigram_offsets = 0;
        std::uint64_t bigrams = 0;
        std::uint64_t bigram_scores = 0;    // plain, and the dense form's codes
        std::uint64_t bigram_backoffs = 0;  // plain only
        std::uint64_t trigram_offsets = 0;
        std::uint64_t trigrams = 0;
        std::uint64_t trigram_scores = 0;  // plain, and the dense form's codes
        std::uint64_t score_tables = 0;    // compact only, and the four below
        std::uint64_t context_marks = 0;
        std::uint64_t context_ranks = 0;
        std::uint64_t context_backoffs = 0;
        std::uint32_t id_mask = 0xFFFFFFFF;
    };

    static base::Result<TrigramModel, LmLoadError> map_plain(TrigramModel model);
    static base::Result<TrigramModel, LmLoadError> map_compact(TrigramModel model);
    static base::Result<TrigramModel, LmLoadError> map_dense(TrigramModel model);
    static base::Result<TrigramModel, LmLoadError> map_packed(TrigramModel model, bool narrow);
    // What every form does once its sections are placed.
    static base::Result<TrigramModel, LmLoadError> finish_map(base::Result<TrigramModel, LmLoadError> mapped);
    // Whether the context marks and ranks count c contexts.
    bool contexts_consistent(std::uint64_t c, std::uint64_t marks_at, std::uint64_t ranks_at) const;

    std::uint32_t read_u32(std::uint64_t pos) const;
    std::int16_t read_i16(std::uint64_t pos) const;
    std::uint8_t read_u8(std::uint64_t pos) const;
    std::uint64_t read_u64(std::uint64_t pos) const;
    // The stored value of a compact score code.
    std::int16_t table_value(ScoreTable table, std::uint32_t packed) const;
    // Index of `target` among the targets [first, last) of a run, compared
    // under the id mask.
    std::optional<std::uint32_t> search_run(std::uint64_t targets, std::uint32_t first, std::uint32_t last,
                                            std::uint32_t target) const;
    // The run [first, last) of bigrams after `previous`.
    std::pair<std::uint32_t, std::uint32_t> bigram_run(std::uint32_t previous) const;
    std::optional<std::uint32_t> find_bigram_in(std::pair<std::uint32_t, std::uint32_t> run, std::uint32_t word) const;
    std::optional<std::uint32_t> find_trigram(std::uint32_t first, std::uint32_t last, std::uint32_t word) const;
    double bigram_value(std::uint32_t bigram) const;
    double trigram_value(std::uint32_t trigram) const;
    Context context(std::uint32_t bigram) const;
    std::optional<std::uint32_t> find_word_indexed(std::string_view word) const;
    std::optional<std::uint32_t> find_word_tagged(std::string_view word) const;
    std::optional<std::uint32_t> find_word_packed(std::string_view word) const;
    // word(), for the look-ups that compare it.
    std::string_view word_text(std::uint32_t index) const;
    // score() with the (older, previous) bigram already looked up:
    // `context_bigram` is its index, none without an older word or when the pair is unknown.
    double score_after(std::optional<std::uint32_t> previous, std::optional<std::uint32_t> context_bigram,
                       std::uint32_t word) const;
    // The context of (older, previous) as words; none for either that the
    // model does not know, as triple_score reads them.
    After after_words(std::optional<std::string_view> older, std::optional<std::string_view> previous) const;
    // after_words with the previous word's index found already.
    After after_older(std::optional<std::string_view> older, std::optional<std::uint32_t> previous) const;

    base::mmap::MappedFile file_;
    std::uint32_t vocab_size_ = 0;
    std::uint32_t bigram_count_ = 0;
    std::uint32_t trigram_count_ = 0;
    std::uint32_t context_count_ = 0;
    // Contexts kept by marks, as the compact and the dense forms do.
    bool compact_ = false;
    bool dense_ = false;
    // The dense form with its run boundaries packed too.
    bool packed_ = false;
    // packed_id_bits of the vocabulary, found once.
    unsigned packed_id_bits_ = 0;
    Places at_;
    PackedOffsets word_offsets_;
    PackedOffsets bigram_offsets_;
    PackedOffsets trigram_offsets_;
    // The dense form's packed targets.
    PackedTargets bigram_runs_;
    PackedTargets trigram_runs_;
    std::optional<std::uint32_t> unknown_;
    std::uint32_t unk_index_ = 0;
    std::uint64_t identity_ = 0;
    // A plain file's format::hash slots over word(i), built when opened;
    // empty for a compact file (its index is in the file) and for a
    // vocabulary too large to index, which is then searched by bytes.
    std::vector<std::uint32_t> word_slots_;
};

}  // namespace veltrana::lm::trigram

namespace veltrana::lm {
using trigram::TrigramModel;
}  // namespace veltrana::lm
