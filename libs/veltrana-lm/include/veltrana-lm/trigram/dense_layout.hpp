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
//
// The packed form ("TVNGRAMP") is the dense form with its three tables of
// run boundaries (the word offsets, the bigram offsets and the trigram
// offsets, about a sixth of the file) bit-packed as PackedOffsets, the text
// length in the header since no offset table ends in it:
//   0   "TVNGRAMP", V u32, B u32, T u32, C u32, SB u32, ST u32, L u32,
//       SW u32, SO u32, SC u32, 4 zero bytes
//   P0  word offsets: blocks of V + 1 values, P1 their stream, SW bytes
//   P2  text, L bytes
//   P3  word index: dense_index_slots(V) slots of 3 bytes (and 1 zero byte
//       after the last): a word's number in the low packed_id_bits(V) bits,
//       the top bits of its hash above; empty slots 0xFFFFFF
//   P4  unigram scores, V i16            P5 unigram back-offs, V i16
//   P6  bigram offsets: blocks of V + 1 values, P7 their stream, SO bytes
//   P8 to P14 as S6 to S12 above
//   P15 trigram offsets: blocks of C + 1 values, P16 their stream, SC bytes
//   P17 to P19 as S14 to S16 above
// Readers of the dense form refuse it by its magic.
//
// The narrow form ("TVNGRAMN", what the data build writes now) is the
// packed form with its two sections of block descriptors (P8 and P17, an
// eighth of the file, whose 8-byte descriptors leave a third of their bits
// unused) in narrow_descriptor_bytes a block. Each of the two sections holds
//   ceil(K / narrow_group_blocks) u32: the first bit of each group of
//       blocks in the stream;
//   K descriptors of narrow_descriptor_bytes: the block's first target in
//       the low narrow_head_bits bits, the width above in 5 bits and the
//       block's first bit less its group's in the 17 bits above that;
//   narrow_tail_bytes zero bytes, so that every descriptor is read with one
//       8-byte load.
// Everything else, the header included, is the packed form's. It holds at
// most narrow_word_limit words, so that a group's bits fit its descriptors;
// readers of the packed form refuse it by its magic.

#include "veltrana-lm/trigram/compact_layout.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

namespace veltrana::lm::trigram {

inline constexpr std::string_view dense_magic = "TVNGRAMD";
inline constexpr std::size_t dense_header_size = 32;
inline constexpr std::uint64_t dense_block_entries = 16;
// Word numbers below this fit an index slot beside the hash bits and leave
// the empty slot free.
inline constexpr std::uint32_t dense_word_limit = compact_id_mask;

inline constexpr std::string_view packed_magic = "TVNGRAMP";
inline constexpr std::size_t packed_header_size = 48;
inline constexpr std::uint32_t packed_empty_slot = 0xFFFFFF;
inline constexpr std::string_view narrow_magic = "TVNGRAMN";
inline constexpr std::size_t narrow_descriptor_bytes = 5;
inline constexpr std::size_t narrow_tail_bytes = 8 - narrow_descriptor_bytes;
inline constexpr std::uint64_t narrow_group_blocks = 256;
inline constexpr unsigned narrow_head_bits = 18;
inline constexpr unsigned narrow_width_bits = 5;
// Targets below this fit a descriptor's first target, and leave its 17 bits
// for a first bit within its group more than a group of blocks of 15
// entries of 18 bits needs.
inline constexpr std::uint64_t narrow_word_limit = std::uint64_t{1} << narrow_head_bits;
// The bits of a word's number in a packed index slot: just enough for V
// words, so that no number with all the hash bits set is the empty slot.
// (Every lookup asks, so no loop: the fewest bits above v's highest set bit.)
inline constexpr unsigned packed_id_bits(std::uint64_t v) {
    return std::clamp(static_cast<unsigned>(std::bit_width(v)), 1u, 24u);
}
// The hash bits of a packed index slot above the word's number.
inline constexpr std::uint32_t packed_tag(std::uint64_t hash, unsigned id_bits) {
    return id_bits >= 24 ? 0 : static_cast<std::uint32_t>(hash >> (40 + id_bits)) << id_bits;
}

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

// The packed form's sections (dense form's names where they are the same).
struct PackedLayout {
    static constexpr std::size_t section_count = 20;
    std::array<std::uint64_t, section_count> starts{};
    std::uint64_t end = 0;

    std::uint64_t word_offset_blocks() const { return starts[0]; }
    std::uint64_t word_offset_stream() const { return starts[1]; }
    std::uint64_t text() const { return starts[2]; }
    std::uint64_t word_index() const { return starts[3]; }
    std::uint64_t unigram_scores() const { return starts[4]; }
    std::uint64_t unigram_backoffs() const { return starts[5]; }
    std::uint64_t bigram_offset_blocks() const { return starts[6]; }
    std::uint64_t bigram_offset_stream() const { return starts[7]; }
    std::uint64_t bigram_blocks() const { return starts[8]; }
    std::uint64_t bigram_stream() const { return starts[9]; }
    std::uint64_t bigram_codes() const { return starts[10]; }
    std::uint64_t score_tables() const { return starts[11]; }
    std::uint64_t context_marks() const { return starts[12]; }
    std::uint64_t context_ranks() const { return starts[13]; }
    std::uint64_t context_backoffs() const { return starts[14]; }
    std::uint64_t trigram_offset_blocks() const { return starts[15]; }
    std::uint64_t trigram_offset_stream() const { return starts[16]; }
    std::uint64_t trigram_blocks() const { return starts[17]; }
    std::uint64_t trigram_stream() const { return starts[18]; }
    std::uint64_t trigram_codes() const { return starts[19]; }

    // The header's counts and stream sizes, in its order after the magic.
    struct Counts {
        std::uint64_t v = 0, b = 0, t = 0, c = 0, sb = 0, st = 0, l = 0, sw = 0, so = 0, sc = 0;
        // The narrow form's descriptors instead of the packed form's.
        bool narrow = false;
    };
    // The bytes of a section of block descriptors for n entries.
    static std::uint64_t blocks_size(std::uint64_t n, bool narrow);
    static std::array<std::uint64_t, section_count> sizes(const Counts& n);
    static PackedLayout of(const Counts& n);
};

// A nondecreasing list of u32 bit-packed in blocks of dense_block_entries
// values: a block's u64 descriptor holds its first value whole in the low 32
// bits, the width of the others above in 5 bits and the first bit of them in
// the stream above that; each later value is stored as its distance from the
// block's first. Any value is read in one step.
struct PackedOffsets {
    static constexpr unsigned width_shift = 32;
    static constexpr std::uint64_t width_mask = 31;
    static constexpr unsigned bit_shift = 37;

    const std::byte* blocks = nullptr;  // block_count(count) u64
    const std::byte* stream = nullptr;  // ends in 8 zero bytes
    std::uint64_t stream_size = 0;
    std::uint64_t count = 0;

    // Value i; 0 past the list or, in a damaged file, past the stream.
    std::uint32_t at(std::uint64_t i) const {
        if (i >= count) return 0;
        const std::uint64_t d = descriptor(i);
        return in_block(d, i % dense_block_entries);
    }
    // Values i and i + 1 as at() gives them, the block read once when both
    // lie in it (a word's text is the range between two of them).
    std::pair<std::uint32_t, std::uint32_t> at_and_next(std::uint64_t i) const {
        if (i + 1 >= count || (i + 1) % dense_block_entries == 0) return {at(i), at(i + 1)};
        const std::uint64_t d = descriptor(i);
        const std::uint64_t j = i % dense_block_entries;
        return {in_block(d, j), in_block(d, j + 1)};
    }

    // Starts fetching the block descriptor of value i (a hint only).
    void prefetch(std::uint64_t i) const {
        if (i < count) __builtin_prefetch(blocks + 8 * (i / dense_block_entries));
    }

private:
    std::uint64_t descriptor(std::uint64_t i) const {
        std::uint64_t d;
        std::memcpy(&d, blocks + 8 * (i / dense_block_entries), sizeof d);
        return d;
    }
    // Entry j of the block that `d` describes.
    std::uint32_t in_block(std::uint64_t d, std::uint64_t j) const {
        const auto head = static_cast<std::uint32_t>(d);
        if (j == 0) return head;
        const auto width = static_cast<unsigned>(d >> width_shift & width_mask);
        const std::uint64_t bit = (d >> bit_shift) + (j - 1) * width;
        if (bit / 8 + 8 > stream_size) return 0;
        std::uint64_t v;
        std::memcpy(&v, stream + bit / 8, sizeof v);
        return head + static_cast<std::uint32_t>(v >> (bit % 8) & ((std::uint64_t{1} << width) - 1));
    }
};

// The most bits a PackedOffsets stream may hold: a block's first bit must
// fit its descriptor.
inline constexpr std::uint64_t packed_offset_stream_bits = std::uint64_t{1} << (64 - PackedOffsets::bit_shift);

// A section of packed targets as mapped, its parts already found inside
// the file.
struct PackedTargets {
    const std::byte* blocks = nullptr;  // block_count(count) u64, or narrow descriptors
    const std::byte* stream = nullptr;
    std::uint64_t stream_size = 0;
    std::uint64_t count = 0;  // entries
    // The narrow form's group starts; null in the other forms.
    const std::byte* group_starts = nullptr;

    // The index of `target` among the entries [first, last) of one run. A
    // damaged file may give any answer but is never read beyond its parts.
    std::optional<std::uint32_t> find(std::uint32_t first, std::uint32_t last, std::uint32_t target) const;

private:
    template <class Descriptors>
    std::optional<std::uint32_t> find_in(const Descriptors& descriptors, std::uint32_t first, std::uint32_t last,
                                         std::uint32_t target) const;
};

}  // namespace veltrana::lm::trigram
