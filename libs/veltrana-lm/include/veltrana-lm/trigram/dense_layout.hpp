#pragma once
// The dense form of a ".ngram" file, about two thirds of the compact form's
// size for the same scores: the whole model is touched while typing, so
// what it weighs is what stays resident.
//
// Beside the compact form (trigram/compact_layout.hpp) it
//   - numbers the words by how often they follow others in the model (the
//     most frequent first), so that the targets of a run are small numbers
//     close together;
//   - stores the bigram and trigram targets bit-packed: the targets of all
//     runs in order, cut into blocks of dense_block_entries entries; a
//     block keeps its first target whole in its descriptor, and every
//     later entry in the block's width of bits, as the target itself when
//     it starts a run and as its distance from the target before less one
//     otherwise. A lookup searches the descriptors of the run's blocks, then
//     decodes at most one block;
//   - keeps the score codes in byte arrays beside the targets;
//   - indexes the words with fewer slots, each holding a word's number in
//     its low 24 bits and 8 more bits of the word's hash above, so that a
//     probe compares text only when those agree.
//
// Layout, all little-endian, V words, B bigrams, T trigrams, C contexts;
// every section after the header starts at the next multiple of 8:
//   0   "TVNGRAMD", V u32, B u32, T u32, C u32, SB u32, ST u32
//   32  word offsets: V + 1 u32 into the text section
//   S1  text: the words' UTF-8 bytes in word order
//   S2  word index: dense_index_slots(V) u32, empty slots 0xFFFFFFFF
//   S3  unigram scores, V i16           S4  unigram back-offs, V i16
//   S5  bigram offsets, V + 1 u32
//   S6  bigram blocks, ceil(B / 16) u64: the first target in the low 24
//       bits, the width above in 5 bits, the block's first bit in the
//       stream above that
//   S7  bigram stream, SB bytes (8 zero bytes beyond the last entry)
//   S8  bigram score codes, B u8
//   S9  score tables as in the compact form
//   S10 context marks, S11 context ranks, S12 context back-off codes and
//   S13 trigram offsets as in the compact form
//   S14 trigram blocks, ceil(T / 16) u64    S15 trigram stream, ST bytes
//   S16 trigram score codes, T u8
// A reader of the compact form refuses the file by its magic.

#include "veltrana-lm/trigram/compact_layout.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace veltrana::lm::trigram {

inline constexpr std::string_view dense_magic = "TVNGRAMD";
inline constexpr std::size_t dense_header_size = 32;
inline constexpr std::uint64_t dense_block_entries = 16;
// Word numbers below this fit an index slot beside the hash bits and leave
// the empty slot free.
inline constexpr std::uint32_t dense_word_limit = compact_id_mask;

struct DenseLayout {
    static constexpr std::size_t section_count = 17;
    std::array<std::uint64_t, section_count> starts{};
    std::uint64_t end = 0;

    std::uint64_t word_offsets() const { return starts[0]; }
    std::uint64_t text() const { return starts[1]; }
    std::uint64_t word_index() const { return starts[2]; }
    std::uint64_t unigram_scores() const { return starts[3]; }
    std::uint64_t unigram_backoffs() const { return starts[4]; }
    std::uint64_t bigram_offsets() const { return starts[5]; }
    std::uint64_t bigram_blocks() const { return starts[6]; }
    std::uint64_t bigram_stream() const { return starts[7]; }
    std::uint64_t bigram_codes() const { return starts[8]; }
    std::uint64_t score_tables() const { return starts[9]; }
    std::uint64_t context_marks() const { return starts[10]; }
    std::uint64_t context_ranks() const { return starts[11]; }
    std::uint64_t context_backoffs() const { return starts[12]; }
    std::uint64_t trigram_offsets() const { return starts[13]; }
    std::uint64_t trigram_blocks() const { return starts[14]; }
    std::uint64_t trigram_stream() const { return starts[15]; }
    std::uint64_t trigram_codes() const { return starts[16]; }

    // The smallest power of two holding v words at a load of at most 4/5,
    // at least 16.
    static std::uint64_t index_slots(std::uint64_t v);
    static std::uint64_t block_count(std::uint64_t n) { return (n + dense_block_entries - 1) / dense_block_entries; }

    // sb and st: the byte sizes of the two streams.
    static std::array<std::uint64_t, section_count> sizes(std::uint64_t v, std::uint64_t b, std::uint64_t t,
                                                          std::uint64_t c, std::uint64_t l, std::uint64_t sb,
                                                          std::uint64_t st);
    static DenseLayout of(std::uint64_t v, std::uint64_t b, std::uint64_t t, std::uint64_t c, std::uint64_t l,
                          std::uint64_t sb, std::uint64_t st);
};

// A section of packed targets as mapped, its parts already found inside
// the file.
struct PackedTargets {
    const std::byte* blocks = nullptr;  // block_count(count) u64
    const std::byte* stream = nullptr;
    std::uint64_t stream_size = 0;
    std::uint64_t count = 0;  // entries

    // The index of `target` among the entries [first, last) of one run. A
    // damaged file may give any answer but is never read beyond its parts.
    std::optional<std::uint32_t> find(std::uint32_t first, std::uint32_t last, std::uint32_t target) const;
};

}  // namespace veltrana::lm::trigram
