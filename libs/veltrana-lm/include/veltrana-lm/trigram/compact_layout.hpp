#pragma once
// The compact form of a ".ngram" file, about half the plain form's size:
// most of a model is its bigrams, and most pages of a mapped model are
// touched while typing, so the bytes per n-gram are what stays resident.
//
// Layout, all little-endian, V words, B bigrams, T trigrams, C contexts
// (bigrams with a back-off other than 0 or with trigrams); every section
// after the header starts at the next multiple of 8:
//   0   "TVNGRAMC", V u32, B u32, T u32, C u32
//   24  word offsets: V + 1 u32 into the text section
//   S1  text: the words' UTF-8 bytes, sorted by bytes and unique
//   S2  word index: format::hash slots over the words, slot_count(V) u32
//   S3  unigram scores, V i16           S4  unigram back-offs, V i16
//   S5  bigram offsets, V + 1 u32
//   S6  bigrams, B u32: the target in the low 24 bits, a score code above
//   S7  score tables: 256 i16 each for bigram scores, bigram back-offs and
//       trigram scores, in that order; a code is an index into its table
//   S8  context marks, ceil(B / 64) u64: bit j % 64 of word j / 64 is set
//       when bigram j is a context
//   S9  context ranks, ceil(B / 64) u32: the contexts before each mark word
//   S10 context back-off codes, C u8
//   S11 trigram offsets, C + 1 u32, one run per context
//   S12 trigrams, T u32: the target in the low 24 bits, a score code above
// The stored i16 values are those of the plain form (i16 × 2^-11 log10), so
// both forms of the same tables give the same scores to the last bit. A
// bigram that is no context has the back-off 0 and no trigrams.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace veltrana::lm::trigram {

inline constexpr std::string_view compact_magic = "TVNGRAMC";
// Ids above this do not fit beside a score code.
inline constexpr std::uint32_t compact_id_mask = 0x00FFFFFF;
inline constexpr unsigned compact_code_shift = 24;
inline constexpr std::size_t compact_codes = 256;
inline constexpr std::size_t marks_per_word = 64;

struct CompactLayout {
    static constexpr std::size_t section_count = 13;
    std::array<std::uint64_t, section_count> starts{};
    std::uint64_t end = 0;

    std::uint64_t word_offsets() const { return starts[0]; }
    std::uint64_t text() const { return starts[1]; }
    std::uint64_t word_index() const { return starts[2]; }
    std::uint64_t unigram_scores() const { return starts[3]; }
    std::uint64_t unigram_backoffs() const { return starts[4]; }
    std::uint64_t bigram_offsets() const { return starts[5]; }
    std::uint64_t bigrams() const { return starts[6]; }
    std::uint64_t score_tables() const { return starts[7]; }
    std::uint64_t context_marks() const { return starts[8]; }
    std::uint64_t context_ranks() const { return starts[9]; }
    std::uint64_t context_backoffs() const { return starts[10]; }
    std::uint64_t trigram_offsets() const { return starts[11]; }
    std::uint64_t trigrams() const { return starts[12]; }

    // The number of word-index slots and of mark words.
    static std::uint64_t index_slots(std::uint64_t v);
    static std::uint64_t mark_words(std::uint64_t b) { return (b + marks_per_word - 1) / marks_per_word; }

    // The sizes of the sections in file order, and the layout they give.
    static std::array<std::uint64_t, section_count> sizes(std::uint64_t v, std::uint64_t b, std::uint64_t t,
                                                          std::uint64_t c, std::uint64_t l);
    static CompactLayout of(std::uint64_t v, std::uint64_t b, std::uint64_t t, std::uint64_t c, std::uint64_t l);
};

// Which of the three score tables a code indexes.
enum class ScoreTable : unsigned char { BigramScore = 0, BigramBackoff = 1, TrigramScore = 2 };

}  // namespace veltrana::lm::trigram
